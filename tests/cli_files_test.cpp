// SPDX-License-Identifier: MIT
// kalvex-cli as a filter on real files: "-" for standard input, --in and --out, and the note
// when a TEXT is also a file's name. Run as a process in a fresh directory for each case.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cli_shell.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class CliFiles : public ::testing::Test {
  protected:
    // Runs a shell script with $CLI set, inside the directory; stdout and stderr go to files.
    int Shell(const std::string& script) {
        return kalvex::test::RunCliShell(m_dir, KALVEX_CLI_PATH,
                                         "{ " + script + " ; } > stdout 2> stderr");
    }
    std::optional<std::string> Read(const std::string& name) {
        std::ifstream f(m_dir / name, std::ios::binary);
        if (!f) {
            return std::nullopt;
        }
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& data) {
        std::ofstream(m_dir / name, std::ios::binary) << data;
    }
    // Every file in the directory but the two the shell writes, sorted by name.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename();
            if (name != "stdout" && name != "stderr") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    kalvex::test::TempFolder m_folder{"cli-files"};
    const fs::path& m_dir = m_folder.Path();
};

std::string Line(const std::string& text) {
    return kalvex::FormatCombinedLine(
               1700000000, 12345, kalvex::EncryptTextWithKeys(text, 1700000000, 12345).ciphertext) +
           "\n";
}

struct Case {
    // After "$CLI", or a whole script if it holds "|" or ";". The directory holds notes.txt
    // ("hello") and out.kvx ("old\n").
    std::string args;
    std::string stdinData;
    std::string out;  // standard output
    std::string err;  // standard error
    int status;
    std::map<std::string, std::string> files;  // contents expected afterwards
};

TEST_F(CliFiles, DashInAndOut) {
    const std::string keys = "--keys 1700000000 12345 ";
    const std::string hello = Line("hello");  // 1700000000 12345 GQghAx4=
    const std::vector<Case> cases = {
        // "-" is standard input; after "--" it is a dash.
        {"encrypt " + keys + "-", "hello", hello, "", 0, {}},
        {"encrypt " + keys + "-- -", "hello", Line("-"), "", 0, {}},
        {"decrypt -", hello, "hello", "", 0, {}},
        {"decrypt --keys 1700000000 12345 -", "GQghAx4=", "hello", "", 0, {}},
        {"encrypt " + keys + "--in -", "hello", hello, "", 0, {}},
        // --in reads the file, --out replaces the old file.
        {"encrypt " + keys + "--in notes.txt", "", hello, "", 0, {}},
        {"encrypt " + keys + "--in=notes.txt", "", hello, "", 0, {}},
        {"encrypt " + keys + "--in notes.txt --out out.kvx", "", "", "", 0, {{"out.kvx", hello}}},
        {"encrypt " + keys + "--out=out.kvx hi", "", "", "", 0, {{"out.kvx", Line("hi")}}},
        {"encrypt " + keys + "--in notes.txt --out notes.txt",
         "",
         "",
         "",
         0,
         {{"notes.txt", hello}}},
        {"encrypt " + keys + "--in notes.txt --out new.kvx",
         "",
         "",
         "",
         0,
         {{"new.kvx", hello}, {"out.kvx", "old\n"}}},
        {"\"$CLI\" encrypt " + keys + "--in notes.txt | \"$CLI\" decrypt --out back.txt",
         "",
         "",
         "",
         0,
         {{"back.txt", "hello"}}},
        // A failure leaves the old file as it was, and no temporary file behind.
        {"encrypt --in missing.txt --out out.kvx",
         "",
         "",
         "kalvex-cli: cannot open 'missing.txt': No such file or directory\n",
         1,
         {{"out.kvx", "old\n"}}},
        {"decrypt --in notes.txt --out out.kvx",
         "",
         "",
         "kalvex-cli: cannot read the key numbers of the combined line\n"
         "Try 'kalvex-cli --help'.\n",
         2,
         {{"out.kvx", "old\n"}}},
        {"encrypt --in . --out out.kvx",
         "",
         "",
         "kalvex-cli: cannot read '.': Is a directory\n",
         1,
         {{"out.kvx", "old\n"}}},
        // Past the file size limit (4 KiB, SIGXFSZ ignored) a write fails half-way through.
        {"trap '' XFSZ; ulimit -f 4; head -c 10000 /dev/zero | \"$CLI\" encrypt --out out.kvx",
         "",
         "",
         "kalvex-cli: cannot write 'out.kvx': File too large\n",
         1,
         {{"out.kvx", "old\n"}}},
        // Past 16 MiB decrypt holds the plaintext from a pipe for a pipe in a scratch file in
        // $TMPDIR: if that cannot be made or written, nothing is written and nothing is left
        // behind. A new --out file needs none, nor does a standard output that is a file: they
        // take the plaintext themselves.
        {"head -c 24000000 /dev/zero | \"$CLI\" encrypt | TMPDIR=missing \"$CLI\" decrypt "
         "--out out.kvx",
         "",
         "",
         "",
         0,
         {{"out.kvx", std::string(24000000, '\0')}}},
        {"CLI=\"$CLI\" bash -o pipefail -c 'head -c 24000000 /dev/zero | \"$CLI\" encrypt | "
         "TMPDIR=notes.txt \"$CLI\" decrypt | cat'",
         "",
         "",
         "kalvex-cli: cannot create a temporary file in 'notes.txt': Not a directory\n",
         1,
         {}},
        {"head -c 24000000 /dev/zero | \"$CLI\" encrypt | TMPDIR=notes.txt \"$CLI\" decrypt",
         "",
         std::string(24000000, '\0'),
         "",
         0,
         {}},
        {"trap '' XFSZ; ulimit -f 4096; head -c 24000000 /dev/zero | \"$CLI\" encrypt | "
         "\"$CLI\" decrypt --out out.kvx",
         "",
         "",
         "kalvex-cli: cannot write 'out.kvx': File too large\n",
         1,
         {{"out.kvx", "old\n"}}},
        {"trap '' XFSZ; ulimit -f 4096; CLI=\"$CLI\" bash -o pipefail -c 'head -c 24000000 "
         "/dev/zero | \"$CLI\" encrypt | TMPDIR=. \"$CLI\" decrypt | cat'",
         "",
         "",
         "kalvex-cli: cannot write a temporary file in '.': File too large\n",
         1,
         {}},
        // Standard output that is a file is cut back to where it began on a failure.
        {"trap '' XFSZ; ulimit -f 4096; head -c 24000000 /dev/zero | \"$CLI\" encrypt | "
         "\"$CLI\" decrypt",
         "",
         "",
         "kalvex-cli: write error: File too large\n",
         1,
         {}},
        {"encrypt x --out /dev/full",
         "",
         "",
         "kalvex-cli: cannot write '/dev/full': No space left on device\n",
         1,
         {}},
        {"encrypt x --out no-such-dir/out.kvx",
         "",
         "",
         "kalvex-cli: cannot write 'no-such-dir/out.kvx': No such file or directory\n",
         1,
         {}},
        {"encrypt x --out .", "", "", "kalvex-cli: cannot write '.': Is a directory\n", 1, {}},
        // Wrong use of the options.
        {"encrypt --in notes.txt hello",
         "",
         "",
         "kalvex-cli: '--in' and TEXT both given: use one of them\nTry 'kalvex-cli --help'.\n",
         2,
         {}},
        {"decrypt --in notes.txt -",
         "",
         "",
         "kalvex-cli: '--in' and LINE both given: use one of them\nTry 'kalvex-cli --help'.\n",
         2,
         {}},
        {"encrypt --out",
         "",
         "",
         "kalvex-cli: missing argument: '--out' needs a file name\nTry 'kalvex-cli --help'.\n",
         2,
         {}},
        {"encrypt --in= x",
         "",
         "",
         "kalvex-cli: missing argument: '--in' needs a file name\nTry 'kalvex-cli --help'.\n",
         2,
         {}},
        {"encrypt --out a --out b x",
         "",
         "",
         "kalvex-cli: option '--out' given more than once\nTry 'kalvex-cli --help'.\n",
         2,
         {}},
        // A TEXT that names a file is still text, with a note on how to get the file.
        {"encrypt " + keys + "notes.txt",
         "",
         Line("notes.txt"),
         "kalvex-cli: note: 'notes.txt' is scrambled as text; to scramble the file of that "
         "name, use '--in notes.txt'\n",
         0,
         {}},
        {"encrypt " + keys + "-- notes.txt", "", Line("notes.txt"), "", 0, {}},
        {"encrypt " + keys + "no-such-file.txt", "", Line("no-such-file.txt"), "", 0, {}},
        {"encrypt " + keys + ".", "", Line("."), "", 0, {}},
        {"decrypt --keys 1 2 notes.txt",
         "",
         kalvex::DecryptText(1, 2, "notes.txt"),
         "kalvex-cli: note: 'notes.txt' is unscrambled as text; to unscramble the file of that "
         "name, use '--in notes.txt'\n"
         "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything decoded "
         "before the last of them is dropped\n",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        Write("notes.txt", "hello");
        Write("out.kvx", "old\n");
        Write("stdin", c.stdinData);
        const std::vector<std::string> before = Names();
        const bool piped =
            c.args.find('|') != std::string::npos || c.args.find(';') != std::string::npos;
        EXPECT_EQ(Shell(piped ? c.args : "\"$CLI\" " + c.args + " < stdin"), c.status);
        EXPECT_EQ(Read("stdout"), c.out);
        EXPECT_EQ(Read("stderr"), c.err);
        std::vector<std::string> expectedNames = before;
        for (const auto& [name, content] : c.files) {
            EXPECT_EQ(Read(name), content) << name;
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                expectedNames.push_back(name);
            }
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(Names(), expectedNames);  // no temporary file left
    }
}

TEST_F(CliFiles, ReplacedFileKeepsItsPermissionsAndLinks) {
    Write("real.kvx", "old\n");
    fs::permissions(m_dir / "real.kvx",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.kvx", m_dir / "link.kvx");
    ASSERT_EQ(Shell("\"$CLI\" encrypt --keys 1700000000 12345 hello --out link.kvx"), 0);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.kvx"));
    EXPECT_EQ(Read("real.kvx"), Line("hello"));
    EXPECT_EQ(fs::status(m_dir / "real.kvx").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CliFiles, NewFileFollowsTheUmask) {
    ASSERT_EQ(Shell("umask 027 && \"$CLI\" encrypt hello --out new.kvx"), 0);
    EXPECT_EQ(fs::status(m_dir / "new.kvx").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
