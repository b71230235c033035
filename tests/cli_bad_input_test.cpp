// SPDX-License-Identifier: MIT
// kalvex-cli as a process against hostile surroundings: every command on a full disk and on a
// pipe whose reader has gone, and empty input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_shell.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class CliHostileSurroundings : public ::testing::Test {
  protected:
    // Runs a shell script with $CLI set, inside the temporary directory; its exit status.
    int Shell(const std::string& script) {
        return kalvex::test::RunCliShell(m_dir, KALVEX_CLI_PATH, script);
    }
    std::string Read(const std::string& name) {
        std::ifstream f(m_dir / name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    kalvex::test::TempFolder m_folder{"cli-bad"};
    const fs::path& m_dir = m_folder.Path();
};

// Each command with its input: the command writes a different amount and takes a different
// path to standard output, so each one must notice the failed write.
const char* const kCommands[] = {
    "\"$CLI\" encrypt hello",
    "\"$CLI\" encrypt < big",
    "\"$CLI\" decrypt '1 2 QUJD'",
    "\"$CLI\" decrypt < line",
    "\"$CLI\" decrypt --keys 1 2 QUJD",
    "\"$CLI\" keystream 1 2",
    "\"$CLI\" --help",
    "\"$CLI\" --version",
};

TEST_F(CliHostileSurroundings, EveryCommandReportsAFullDisk) {
    ASSERT_EQ(Shell("head -c 3000000 /dev/zero > big && \"$CLI\" encrypt < big > line"), 0);
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(std::string(command) + " > /dev/full 2> err"), 1);
        EXPECT_EQ(Read("err"), "kalvex-cli: write error: No space left on device\n");
    }
}

TEST_F(CliHostileSurroundings, EveryCommandEndsQuietlyWhenTheReaderLeaves) {
    ASSERT_EQ(Shell("head -c 3000000 /dev/zero > big && \"$CLI\" encrypt < big > line"), 0);
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        // The status is kept from inside the pipe; 141 is 128 + SIGPIPE, as for any filter.
        ASSERT_EQ(Shell("{ " + std::string(command) +
                        " 2> err; echo $? > status; } | head -c 1 > /dev/null"),
                  0);
        const std::string status = Read("status");
        EXPECT_TRUE(status == "0\n" || status == "141\n") << status;
        EXPECT_EQ(Read("err"), "");
    }
}

TEST_F(CliHostileSurroundings, EmptyInput) {
    // Nothing to encrypt is still a line, and it decrypts to nothing.
    ASSERT_EQ(Shell("\"$CLI\" encrypt --keys 5 7 < /dev/null > line"), 0);
    EXPECT_EQ(Read("line"), "5 7 \n");
    EXPECT_EQ(Shell("\"$CLI\" decrypt < line > out 2> err"), 0);
    EXPECT_EQ(Read("out"), "");
    EXPECT_EQ(Read("err"), "");
    EXPECT_EQ(Shell("\"$CLI\" decrypt --keys 5 7 < /dev/null > out 2> err"), 0);
    EXPECT_EQ(Read("out"), "");
    // An empty combined line has no key numbers: bad input, not an empty success.
    EXPECT_EQ(Shell("\"$CLI\" decrypt < /dev/null > out 2> err"), 2);
    EXPECT_EQ(Read("out"), "");
    EXPECT_NE(Read("err"), "");
}

}  // namespace
