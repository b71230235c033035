// SPDX-License-Identifier: MIT
// kalvex-cli --encoding, run in-process: texts written and read in a code page's bytes, the
// conversion's errors (status 2, one line, nothing written), and the output held back while a
// late error can still come.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cli/files.h"
#include "cli/io.h"
#include "cli/run_cli.h"
#include "cli/stream_sizes.h"
#include "cli_run.h"
#include "codepage/detect.h"
#include "locale_variables.h"
#include "string_io.h"
#include "temp_folder.h"

namespace kalvex::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::int64_t kKeyOne = 1700000000;
constexpr std::int64_t kKeyTwo = 12345;
const std::string kGbkText = "你好，世界 GBK";
// The same in code page 936, as iconv writes it.
const std::string kGbkBytes = "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7 GBK";

std::string LineOf(const std::string& bytes) {
    return FormatCombinedLine(kKeyOne, kKeyTwo,
                              EncryptTextWithKeys(bytes, kKeyOne, kKeyTwo).ciphertext);
}

using Result = CliResult;

std::string ReadFile(const fs::path& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// Its own directory for --out files and, as TMPDIR, for the scratch file.
class CliEncoding : public testing::Test {
  protected:
    void SetUp() override {
        m_saved = g_streamSizes;
        const char* tmpdir = std::getenv("TMPDIR");
        m_savedTmpdir = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
        ::setenv("TMPDIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        g_streamSizes = m_saved;
        if (m_savedTmpdir) {
            ::setenv("TMPDIR", m_savedTmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    kalvex::test::TempFolder m_folder{"cli-encoding"};
    const fs::path& m_dir = m_folder.Path();
    StreamSizes m_saved;
    std::optional<std::string> m_savedTmpdir;
    RealFiles m_files;
};

TEST_F(CliEncoding, TextInACodePageAndItsErrors) {
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    const std::string gbkLine = LineOf(kGbkBytes);  // "1700000000 12345 tY73rNL9hqrtt1EqDyQ="
    // Plaintext bytes not valid in GBK, then, after an invalid Base64 byte that discards them,
    // valid ones.
    const std::string badThenGood = EncryptTextWithKeys("ab\xff", kKeyOne, kKeyTwo).ciphertext +
                                    "*" +
                                    EncryptTextWithKeys(kGbkBytes, kKeyOne, kKeyTwo).ciphertext;
    const std::string notGbk = LineOf("ab\xff\x30");
    const std::string invalidWarning =
        "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything decoded "
        "before the last of them is dropped\n";
    const std::string tryHelp = "Try 'kalvex-cli --help'.\n";
    struct Case {
        std::vector<std::string_view> args;
        std::string stdinData;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        // The bytes iconv gives, whichever way the name is written.
        {{"encrypt", "--keys", k1, k2, "--encoding", "gbk"}, kGbkText, 0, gbkLine + "\n", ""},
        {{"encrypt", "--keys", k1, k2, "--encoding=CP936", kGbkText}, "", 0, gbkLine + "\n", ""},
        {{"decrypt", "--encoding", "936", gbkLine}, "", 0, kGbkText, ""},
        {{"decrypt", "--keys", k1, k2, "--encoding", "Windows-936"},
         "tY73rNL9hqrtt1EqDyQ=\n",
         0,
         kGbkText,
         ""},
        {{"encrypt", "--keys", k1, k2, "--encoding", "big5", "你好"},
         "",
         0,
         LineOf("\xA7\x41\xA6\x6E") + "\n",
         ""},
        // The Windows tables: the euro sign is 0x80 in 1252.
        {{"encrypt", "--keys", k1, k2, "--encoding", "1252", "café €"},
         "",
         0,
         LineOf("caf\xE9 \x80") + "\n",
         ""},
        // Without the option bytes stay bytes; under UTF-8 they are only checked.
        {{"decrypt", gbkLine}, "", 0, kGbkBytes, ""},
        {{"encrypt", "--keys", k1, k2, "--encoding", "utf8", "café"},
         "",
         0,
         LineOf("café") + "\n",
         ""},
        // Bytes that an invalid Base64 byte discards are not converted at all.
        {{"decrypt", "--keys", k1, k2, "--encoding", "gbk", badThenGood},
         "",
         0,
         kGbkText,
         invalidWarning},
        // What the code page cannot hold, or what is not text: one line, nothing written.
        {{"encrypt", "--keys", k1, k2, "--encoding", "shift_jis", "a€b"},
         "",
         2,
         "",
         "kalvex-cli: character U+20AC (€) at character index 1, byte offset 1 has no "
         "Shift_JIS form\n"},
        // A character the code page would write but not give back is refused the same way.
        {{"encrypt", "--keys", k1, k2, "--encoding", "sjis"},
         "a¥b",
         2,
         "",
         "kalvex-cli: character U+00A5 (¥) at character index 1, byte offset 1 reads back from "
         "Shift_JIS as U+005C (\\)\n"},
        {{"encrypt", "--encoding", "gbk", "a\U000E0001b"},
         "",
         2,
         "",
         "kalvex-cli: character U+E0001 (\U000E0001) at character index 1, byte offset 1 is "
         "dropped by GBK\n"},
        {{"encrypt", "--encoding", "gbk"},
         "ab\xff",
         2,
         "",
         "kalvex-cli: text is not UTF-8 at character index 2, byte offset 2 (0xFF)\n"},
        {{"encrypt", "--encoding", "gbk"},
         "ab\xe4\xbd",
         2,
         "",
         "kalvex-cli: text ends inside a UTF-8 character (0xE4 0xBD) at character index 2, byte "
         "offset 2\n"},
        {{"decrypt", "--encoding", "gbk", notGbk},
         "",
         2,
         "",
         "kalvex-cli: decrypted text: bytes 0xFF at character index 2, byte offset 2 are not "
         "valid GBK\n"},
        {{"decrypt", "--encoding", "gbk"},
         LineOf("ab\x81"),
         2,
         "",
         "kalvex-cli: decrypted text: input ends inside a GBK character (0x81) at character "
         "index 2, byte offset 2\n"},
        // Names and options.
        {{"encrypt", "--encoding", "klingon", "x"},
         "",
         2,
         "",
         "kalvex-cli: unknown encoding 'klingon' ('kalvex-cli encodings' lists the names)\n" +
             tryHelp},
        {{"decrypt", "--encoding"},
         "",
         2,
         "",
         "kalvex-cli: missing argument: '--encoding' needs an encoding name\n" + tryHelp},
        {{"keystream", "--encoding", "gbk", "1", "2"},
         "",
         2,
         "",
         "kalvex-cli: unknown option '--encoding'\n" + tryHelp},
        {{"encodings", "gbk"}, "", 2, "", "kalvex-cli: too many arguments\n" + tryHelp},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string_view a : c.args) shown.append("[").append(a).append("]");
        SCOPED_TRACE(shown);
        // Read a byte at a time too, so that characters are split between reads.
        for (const std::size_t maxRead : {std::size_t{1}, static_cast<std::size_t>(-1)}) {
            StringInput in(c.stdinData, maxRead);
            const Result r = RunArgs(c.args, in, m_files);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }
    StringInput none("");
    const Result list = RunArgs({"encodings"}, none, m_files);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("\nGBK           936, cp936, windows-936, gb2312"), std::string::npos)
        << list.out;
}

// A long text streams through the conversion in pieces, the line held back while a late error
// can still come: in memory, then in the scratch file. An error at the very end leaves nothing
// on standard output and an old --out file as it was.
TEST_F(CliEncoding, LongTextsHeldBackUntilTheEnd) {
    g_streamSizes.piece = 7;
    g_streamSizes.heldInMemory = 1000;
    std::string text, bytes;
    for (int i = 0; i < 20000; ++i) {
        text += kGbkText;
        bytes += kGbkBytes;
    }
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    const std::string line = LineOf(bytes) + "\n";
    const std::string out = (m_dir / "out.kvx").string();

    StringInput in(text, 4093);
    const Result enc = RunArgs({"encrypt", "--keys", k1, k2, "--encoding", "gbk"}, in, m_files);
    EXPECT_EQ(enc.status, 0);
    EXPECT_TRUE(enc.out == line);
    StringInput back(line, 4093);
    const Result dec = RunArgs({"decrypt", "--encoding", "gbk"}, back, m_files);
    EXPECT_EQ(dec.status, 0);
    EXPECT_TRUE(dec.out == text);

    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "--out" : "standard output");
        std::ofstream(out) << "old\n";
        std::vector<std::string_view> encrypt = {"encrypt", "--encoding", "shift_jis"};
        std::vector<std::string_view> decrypt = {"decrypt", "--encoding", "gbk"};
        if (toFile) {
            for (auto* args : {&encrypt, &decrypt}) {
                args->insert(args->end(), {"--out", out});
            }
        }
        StringInput late(text + "€", 4093);
        const Result e = RunArgs(encrypt, late, m_files);
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.out, "");
        StringInput lateBytes(LineOf(bytes + "\x81"), 4093);
        const Result d = RunArgs(decrypt, lateBytes, m_files);
        EXPECT_EQ(d.status, 2);
        EXPECT_EQ(d.out, "");
        EXPECT_EQ(ReadFile(out), "old\n");
    }
    // Nothing left behind: no scratch file, no temporary --out file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"out.kvx"});
}

// decrypt --encoding auto reads the plaintext as the window does, under the reader's locale; a
// long plaintext is held whole (in the scratch file past the memory allowance) until it is read.
TEST_F(CliEncoding, AutoReadsTheCodePageTheTextWasWrittenIn) {
    const char* saved = std::getenv("LC_ALL");
    const std::optional<std::string> savedLocale =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    struct Case {
        std::string locale;
        std::string bytes;
        std::vector<std::string_view> options;
        int status;
        std::string out;
        std::string err;
    };
    const std::string bigLine = "\xA9\xFA\xA4\xD1\xAA\xBA\xB7\x7C\xC4\xB3";  // 明天的會議, Big5
    const std::vector<Case> cases = {
        // GBK 谢谢 is valid UTF-8 too ("лл"): a Chinese reader reads GBK, others UTF-8.
        {"zh_CN.UTF-8", "\xD0\xBB\xD0\xBB", {"--verbose"}, 0, "谢谢", "kalvex-cli: read as GBK\n"},
        {"en_US.UTF-8", "\xD0\xBB\xD0\xBB", {"--verbose"}, 0, "лл", "kalvex-cli: read as UTF-8\n"},
        {"en_US.UTF-8", bigLine, {"--verbose"}, 0, "明天的會議", "kalvex-cli: read as Big5\n"},
        {"zh_CN.UTF-8", "\x82\xA8\x94\xE6\x82\xEA\x82\xB3\x82\xDC", {}, 0, "お疲れさま", ""},
        {"",
         "Ca va tr\xE8s bien",
         {"--verbose"},
         0,
         "Ca va très bien",
         "kalvex-cli: read as Windows-1252\n"},
        // Every other code page lacks one of these bytes, or sees a character cut off;
        // Windows-1256 reads every byte, under any locale.
        {"zh_CN.UTF-8",
         "\x81\x98\x81",
         {"--verbose"},
         0,
         "پکپ",
         "kalvex-cli: read as Windows-1256\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.out);
        if (c.locale.empty()) {
            ::unsetenv("LC_ALL");
        } else {
            ::setenv("LC_ALL", c.locale.c_str(), 1);
        }
        std::vector<std::string_view> args = {"decrypt", "--encoding", "auto"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        StringInput in(LineOf(c.bytes), 3);
        const Result r = RunArgs(args, in, m_files);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // A named code page is said too; auto is for reading only.
    StringInput gbk(LineOf(kGbkBytes));
    EXPECT_EQ(RunArgs({"decrypt", "--verbose", "--encoding", "gbk"}, gbk, m_files).err,
              "kalvex-cli: read as GBK\n");
    StringInput none("");
    EXPECT_EQ(RunArgs({"encrypt", "--encoding", "auto", "x"}, none, m_files).err,
              "kalvex-cli: '--encoding auto' is for decrypt: encrypt needs the code page to "
              "write in\nTry 'kalvex-cli --help'.\n");

    // Long, in small pieces, and discarded once by an invalid Base64 byte.
    g_streamSizes.piece = 7;
    g_streamSizes.heldInMemory = 1000;
    std::string text, bytes;
    for (int i = 0; i < 2000; ++i) {
        text += kGbkText;
        bytes += kGbkBytes;
    }
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    const std::string ciphertext = EncryptTextWithKeys("ab\xff", kKeyOne, kKeyTwo).ciphertext +
                                   "*" + EncryptTextWithKeys(bytes, kKeyOne, kKeyTwo).ciphertext;
    StringInput in(ciphertext, 4093);
    const Result r = RunArgs({"decrypt", "--keys", k1, k2, "--encoding", "auto"}, in, m_files);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == text);
    if (savedLocale) {
        ::setenv("LC_ALL", savedLocale->c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

// The reader's code page weighs in as the window takes it: the first of LC_ALL, LC_CTYPE and
// LANG. GBK 谢谢 is UTF-8 "лл" too, and only a Chinese reader reads it as GBK.
TEST_F(CliEncoding, AutoFavoursTheCodePageOfTheLocaleVariablesAsTheWindowDoes) {
    const std::string bytes = "\xD0\xBB\xD0\xBB";
    for (const LocaleVariables& row : LocaleVariableCases()) {
        SCOPED_TRACE(row.name);
        const ScopedLocaleVariables scope(row);
        const std::optional<codepage::DetectedText> expected =
            codepage::ReadDetected(bytes, *codepage::EncodingForCodePage(row.codePage));
        ASSERT_TRUE(expected.has_value());
        StringInput in(LineOf(bytes), 3);
        const Result r = RunArgs({"decrypt", "--encoding", "auto", "--verbose"}, in, m_files);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected->text);
        EXPECT_EQ(r.err, "kalvex-cli: read as " + std::string(expected->encoding.name) + "\n");
    }
}

}  // namespace
}  // namespace kalvex::cli
