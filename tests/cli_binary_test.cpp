// SPDX-License-Identifier: MIT
// The built kalvex-cli run as a real process, for what only a process shows: pipes, exit
// statuses and the standard streams.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "cipher/cipher.h"
#include "cli_shell.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

class CliBinary : public ::testing::Test {
  protected:
    // Runs a shell script with $CLI set to the binary, inside the temporary directory.
    int Shell(const std::string& script) {
        return kalvex::test::RunCliShell(m_dir, KALVEX_CLI_PATH, script);
    }

    kalvex::test::TempFolder m_folder{"cli-test"};
    const fs::path& m_dir = m_folder.Path();
};

TEST_F(CliBinary, RandomBinaryDataRoundTripsThroughAPipe) {
    std::mt19937_64 rng(7);
    std::string data(300001, '\0');
    for (char& c : data) {
        c = static_cast<char>(rng());
    }
    WriteFile(m_dir / "in", data);
    ASSERT_EQ(Shell("\"$CLI\" encrypt < in | \"$CLI\" decrypt > out 2> err"), 0);
    EXPECT_TRUE(ReadFile(m_dir / "out") == data);
    EXPECT_EQ(ReadFile(m_dir / "err"), "");
}

TEST_F(CliBinary, BadInputExitsTwoWithAMessageAndNoOutput) {
    EXPECT_EQ(Shell("\"$CLI\" encrypt --keys 12x 5 hello > out 2> err"), 2);
    EXPECT_EQ(ReadFile(m_dir / "out"), "");
    EXPECT_EQ(ReadFile(m_dir / "err"),
              "kalvex-cli: key number '12x' is not a signed 64-bit integer\n"
              "Try 'kalvex-cli --help'.\n");
}

TEST_F(CliBinary, FullDiskIsAnErrorNotASuccess) {
    EXPECT_EQ(Shell("\"$CLI\" encrypt hello > /dev/full 2> err"), 1);
    EXPECT_EQ(ReadFile(m_dir / "err"), "kalvex-cli: write error: No space left on device\n");
}

TEST_F(CliBinary, ClosedPipeEndsQuietly) {
    WriteFile(m_dir / "in", std::string(4 << 20, 'x'));
    // The reader takes one byte and leaves; the writer must not complain.
    ASSERT_EQ(Shell("\"$CLI\" encrypt < in 2> err | head -c 1 > /dev/null"), 0);
    EXPECT_EQ(ReadFile(m_dir / "err"), "");
}

// The files decrypt writes before the end have no name, even while they are open, so nothing
// can be left behind however the process ends: the scratch file that holds a large plaintext from
// a pipe for a pipe, and a new --out file until it is complete.
TEST_F(CliBinary, FilesInTheMakingHaveNoName) {
    WriteFile(m_dir / "plain", std::string(24000000, 'x'));
    ASSERT_EQ(Shell("\"$CLI\" encrypt < plain > line && mkdir tmp"), 0);
    struct Case {
        const char* reader;   // what reads decrypt's output, started first
        const char* output;   // how decrypt is told where to write
        const char* watched;  // where its open file is
        const char* listing;  // the directory, with what the shell made for it
    };
    for (const Case& c :
         {Case{"mkfifo outpipe && { cat outpipe > back & } && ", "> outpipe", "tmp",
               "./back\n./line\n./open\n./outpipe\n./pipe\n./plain\n./tmp\n"},
          Case{"", "--out back", ".", "./line\n./open\n./pipe\n./plain\n./tmp\n"}}) {
        SCOPED_TRACE(c.output);
        // The pipe stays open after the text, so decrypt waits with its file open; the listing
        // is taken once /proc shows that file among its descriptors.
        const std::string watched = std::string("\"$(realpath ") + c.watched + ")/";
        ASSERT_EQ(Shell("rm -f back pipe outpipe && mkfifo pipe && " + std::string(c.reader) +
                        "{ TMPDIR=tmp \"$CLI\" decrypt " + c.output +
                        " < pipe & pid=$!; } && exec 3> pipe && cat line >&3 && "
                        "for i in $(seq 500); do ls -l /proc/$pid/fd | grep -q " +
                        watched +
                        ".*(deleted)\" && break; sleep 0.02; done && "
                        "ls -l /proc/$pid/fd | grep -c " +
                        watched +
                        ".*(deleted)\" > open && find . -mindepth 1 ! -name listing | sort > "
                        "listing && exec 3>&- && "
                        "wait $pid && wait && cmp -s back plain"),
                  0);
        EXPECT_EQ(ReadFile(m_dir / "open"), "1\n");
        // Only what the script made itself: no name for decrypt's file, in either place.
        EXPECT_EQ(ReadFile(m_dir / "listing"), c.listing);
    }
}

// Standard output that is a regular file takes the plaintext as it comes and is cut back at each
// invalid byte to where it began, never into what was there before; one opened for appending is
// never cut (others may be appending too), and a file read twice gives the same.
TEST_F(CliBinary, AStandardOutputFileIsCutBackOnlyToWhereItBegan) {
    std::string plain(3000000, '\0');
    std::mt19937_64 rng(9);
    for (char& c : plain) {
        c = static_cast<char>(rng());
    }
    WriteFile(m_dir / "plain", plain);
    ASSERT_EQ(Shell("\"$CLI\" encrypt --keys 5 7 < plain > line && printf 'QUJD*' > tail && "
                    "cat line tail line > cipher"),
              0);
    const std::string cipher = ReadFile(m_dir / "cipher");
    const std::string expected = kalvex::DecryptText(5, 7, cipher);
    for (const std::string script :
         {"{ printf kept; \"$CLI\" decrypt --keys 5 7 < cipher; } > out",
          "{ printf kept; cat cipher | \"$CLI\" decrypt --keys 5 7; } > out",
          "printf kept > out && \"$CLI\" decrypt --keys 5 7 --in cipher >> out",
          "printf kept > out && cat cipher | \"$CLI\" decrypt --keys 5 7 >> out"}) {
        SCOPED_TRACE(script);
        ASSERT_EQ(Shell(script + " 2> err"), 0);
        EXPECT_TRUE(ReadFile(m_dir / "out") == "kept" + expected);
        EXPECT_NE(ReadFile(m_dir / "err"), "");
    }
}

}  // namespace
