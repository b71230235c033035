// SPDX-License-Identifier: MIT
// kalvex-cli run in-process through RunCli, with string streams in place of the process's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cipher/testing/base64_checks.h"
#include "cli/io.h"
#include "cli/run_cli.h"
#include "kalvex_version.h"
#include "string_io.h"

namespace kalvex::cli {
namespace {

using namespace std::string_literals;

// Drives the command line in-process through RunCli and checks exit status, standard output and
// standard error. Table tests call RunCli themselves, while tests of several steps use the RunArgs
// overloads, which gather a run into a Result. Expected values are pinned strings or come from the
// cipher core, so the commands are held against EncryptTextWithKeys, DecryptText and
// MakeKeyStream. Own Input and Output classes inject failures and awkward read sizes; with them
// the later tests show that megabytes streamed in pieces give the same bytes as one call to the
// core. Status 0 is success, 1 a failed open, read or write, and 2 wrong use or an unreadable
// line.
struct Result {
    // RunCli's return value replaces this; -1 is none of the statuses the tests expect.
    int status = -1;
    std::string out;
    std::string err;
};

// Takes the input by reference so that a test can bring its own Input, such as one that limits
// read sizes. The vector copies only the views, not the characters, so the strings behind the
// arguments must live until the call returns.
Result RunArgs(std::initializer_list<std::string_view> args, Input& in) {
    const std::vector<std::string_view> argv(args);
    StringOutput out;
    StringOutput err;
    Result r;
    r.status = RunCli(argv, in, out, err);
    r.out = out.Str();
    r.err = err.Str();
    return r;
}

// Wraps the text in a StringInput and hands over to the overload above; without a second argument
// the command sees an empty standard input.
Result RunArgs(std::initializer_list<std::string_view> args, std::string stdinData = {}) {
    StringInput in(std::move(stdinData));
    return RunArgs(args, in);
}

// The argument list as "[a][b]", for the trace of a failing case.
std::string Shown(const std::vector<std::string_view>& args) {
    std::string shown;
    // The brackets make empty arguments and stray spaces visible: "1", "2 " and "" come out as
    // [1][2 ][].
    for (const std::string_view a : args) shown.append("[").append(a).append("]");
    return shown;
}

// The arguments are views, so a row must point at characters that outlive the table; string
// literals do.
struct BadCase {
    std::vector<std::string_view> args;
    std::string stdinData;
    std::string message;  // expected within the first line of stderr
};

// Wrong use must name one problem, add the hint and write nothing to standard output. Among the
// key numbers, 9223372036854775808 is one above the largest signed 64-bit value and
// -9223372036854775809 one below the smallest, so a parser that wraps or clamps fails here. The
// key "2\nx" has to be shown as 2\x0ax, because a raw newline would split the message over two
// lines.
TEST(CliBadInput, ExitsTwoWithOneNamedProblemAndNoOutput) {
    const std::vector<BadCase> cases = {
        {{"frob"}, "", "unknown command 'frob'"},
        {{"--frob"}, "", "unknown option '--frob'"},
        {{"help", "frob"}, "", "unknown command 'frob'"},
        {{"--version", "x"}, "", "too many arguments"},
        {{"encrypt", "--frob"}, "", "unknown option '--frob'"},
        {{"encrypt", "-x"}, "", "unknown option '-x'"},
        {{"encrypt", "a", "b"}, "", "too many arguments"},
        {{"encrypt", "--keys"}, "", "missing argument"},
        {{"encrypt", "--keys", "1"}, "", "missing argument"},
        {{"encrypt", "--keys", "abc", "1"}, "", "key number 'abc' is not a signed 64-bit integer"},
        {{"encrypt", "--keys", "12x", "1"}, "", "key number '12x'"},
        {{"encrypt", "--keys", "1", "2 "}, "", "key number '2 '"},
        {{"encrypt", "--keys", "", "1"}, "", "key number ''"},
        {{"encrypt", "--keys", "-", "1"}, "", "key number '-'"},
        {{"encrypt", "--keys", "9223372036854775808", "1"}, "", "key number '9223372036854775808'"},
        {{"encrypt", "--keys", "1", "-9223372036854775809"},
         "",
         "key number '-9223372036854775809'"},
        {{"encrypt", "--keys", "1", "2\nx"}, "", "key number '2\\x0ax'"},
        {{"decrypt", "--keys", "1", "2", "--keys", "1", "2"}, "", "'--keys' given more than once"},
        {{"decrypt", "hello"}, "", "cannot read the key numbers of the combined line"},
        {{"decrypt", "12 GQghAx4="}, "", "cannot read the key numbers"},
        {{"decrypt"}, "", "cannot read the key numbers"},
        {{"decrypt"}, "x 1 2 GQghAx4=\n", "cannot read the key numbers"},
        {{"keystream"}, "", "missing argument"},
        {{"keystream", "1"}, "", "missing argument"},
        {{"keystream", "1", "2", "3"}, "", "too many arguments"},
        {{"keystream", "1", "x"}, "", "key number 'x'"},
        {{"keystream", "--frob", "1", "2"}, "", "unknown option '--frob'"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        StringInput in(c.stdinData);
        StringOutput out;
        StringOutput err;
        EXPECT_EQ(RunCli(c.args, in, out, err), 2);
        EXPECT_EQ(out.Str(), "");
        const std::string& e = err.Str();
        const std::string firstLine = e.substr(0, e.find('\n'));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(firstLine.rfind("kalvex-cli: ", 0), 0u) << e;
        EXPECT_NE(firstLine.find(c.message), std::string::npos) << e;
        // Whatever follows the first line must be exactly the hint, so a second message fails the
        // case, and so does a missing newline.
        EXPECT_EQ(e.substr(firstLine.size()), "\nTry 'kalvex-cli --help'.\n");
    }
}

// Calling with nothing is wrong use, so the usage text goes to standard error with status 2;
// asking for help prints it on standard output with status 0 instead.
TEST(CliBadInput, NoArgumentsShowsUsageOnStderr) {
    const Result r = RunArgs({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: kalvex-cli"), std::string::npos);
}

// Status 0 and an empty standard error are demanded of each row by the loop, so a row gives only
// the standard output it expects.
struct GoodCase {
    std::vector<std::string_view> args;
    std::string stdinData;
    std::string expectedOut;
};

// The pinned token ties the result to fixed bytes: a change that altered encrypt and decrypt in
// step would still round-trip, but it would fail here. The rows also fix the framing. encrypt and
// keystream end their output with a newline, decrypt adds none, and an empty text leaves the space
// after the second key, as in "5 7 \n".
TEST(CliCommands, PinnedVectorAndItsVariants) {
    // Rows below hold views into this string, so it has to be declared before the table and
    // outlive it.
    const std::string line = "1700000000 12345 GQghAx4=";
    const std::vector<GoodCase> cases = {
        {{"encrypt", "--keys", "1700000000", "12345", "hello"}, "", line + "\n"},
        {{"encrypt", "hello", "--keys", "1700000000", "12345"}, "", line + "\n"},
        {{"encrypt", "--keys", "1700000000", "12345"}, "hello", line + "\n"},
        {{"encrypt", "--keys", "+1700000000", "12345", "--", "hello"}, "", line + "\n"},
        {{"decrypt", line}, "", "hello"},
        {{"decrypt", "--", line}, "", "hello"},
        {{"decrypt"}, line + "\n", "hello"},
        // White space of any kind between the fields; anything after the token is ignored.
        {{"decrypt"}, " 1700000000\t12345\r\n\n GQghAx4= trailing words\nmore", "hello"},
        {{"decrypt", "--keys", "1700000000", "12345", "GQghAx4="}, "", "hello"},
        {{"decrypt", "--keys", "1700000000", "12345"}, "GQgh\r\nAx 4=\n", "hello"},
        // Two key numbers and no token: an empty plaintext, not an error.
        {{"decrypt", "1700000000 12345"}, "", ""},
        {{"encrypt", "--keys", "5", "7", ""}, "", "5 7 \n"},
        {{"encrypt", "--keys", "5", "7"}, "", "5 7 \n"},
        {{"keystream", "0", "5"}, "", "\n"},
        {{"keystream", "1", "1"}, "", MakeKeyStream(1, 1) + "\n"},
        {{"keystream", "-5", "-9223372036854775808"}, "", MakeKeyStream(-5, INT64_MIN) + "\n"},
        {{"keystream", "--", "-5", "3"}, "", MakeKeyStream(-5, 3) + "\n"},
        // "-digit" is never an option: a negative number, or a line or text starting with one.
        {{"decrypt", "-3 99 C1YHs5FETw=="}, "", "caf\xc3\xa9 \x01"},
        {{"encrypt", "--keys", "5", "7", "-42"},
         "",
         FormatCombinedLine(5, 7, EncryptTextWithKeys("-42", 5, 7).ciphertext) + "\n"},
        {{"encrypt", "--keys", "-5", "-3", "--", "-x"},
         "",
         FormatCombinedLine(-5, -3, EncryptTextWithKeys("-x", -5, -3).ciphertext) + "\n"},
        {{"encrypt", "--keys", "1700000000", "12345", "--", "-"},
         "",
         FormatCombinedLine(1700000000, 12345,
                            EncryptTextWithKeys("-", 1700000000, 12345).ciphertext) +
             "\n"},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        StringInput in(c.stdinData);
        StringOutput out;
        StringOutput err;
        EXPECT_EQ(RunCli(c.args, in, out, err), 0);
        EXPECT_EQ(out.Str(), c.expectedOut);
        // This also shows that the accepted spellings, such as a token broken by CR, LF and a
        // space, raise no warning.
        EXPECT_EQ(err.Str(), "");
    }
}

// Sends byte values 0 to 255 through encrypt and back, so zero bytes, newlines and bytes that are
// not UTF-8 must all survive.
TEST(CliCommands, RawBytesRoundTripExactly) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    // The s suffix keeps the zero bytes: "a\0b"s has three characters, where a plain literal would
    // end after the first. Doubling the 256 bytes puts each value at a second place in the Base64
    // groups of three, since 256 leaves a remainder of 1.
    for (const std::string& plain : {"a\0b"s, "\0"s, "line\n"s, all + all}) {
        // Fresh keys on the way in; the line carries them to decrypt.
        const Result enc = RunArgs({"encrypt"}, plain);
        ASSERT_EQ(enc.status, 0);
        ASSERT_EQ(enc.out.back(), '\n');
        const CombinedLine line = ParseCombinedLine(enc.out);
        // Three fields means that both keys and the token were found; a line without a token would
        // give 2.
        EXPECT_EQ(line.fieldsRead, 3);
        // Without --keys the command picks the keys itself, and the second one must fall in the
        // range 0 to 32767.
        EXPECT_GE(line.keyTwo, 0);
        EXPECT_LE(line.keyTwo, 32767);
        // The output goes back in unchanged, newline included, so decrypt has to take the keys
        // from the line and must not turn the newline into plaintext.
        const Result dec = RunArgs({"decrypt"}, enc.out);
        EXPECT_EQ(dec.status, 0);
        EXPECT_EQ(dec.out, plain);
    }
}

// The same bytes must encrypt alike whichever way they arrive, including the two-byte letter and
// the control byte 0x01. The line then goes to decrypt as an argument with its newline still
// attached.
TEST(CliCommands, TextArgumentMatchesStdin) {
    const Result fromArg = RunArgs({"encrypt", "--keys", "-3", "99", "caf\xc3\xa9 \x01"});
    const Result fromStdin = RunArgs({"encrypt", "--keys", "-3", "99"}, "caf\xc3\xa9 \x01");
    EXPECT_EQ(fromArg.out, fromStdin.out);
    EXPECT_EQ(RunArgs({"decrypt", fromArg.out}).out, "caf\xc3\xa9 \x01");
}

// Bytes outside Base64 do not fail the command: it prints what the core decodes, returns 0 and
// warns. In the first row the byte is a tab inside the token, which is warned about although CR,
// LF and space are accepted elsewhere.
TEST(CliCommands, InvalidBase64IsDecodedWithAWarning) {
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"decrypt", "--keys", "1", "2", "QUJD\tREVG"},
          std::vector<std::string_view>{"decrypt", "1 2 QUJD*REVG"}}) {
        // Five arguments mean the --keys form, whose last argument is the ciphertext. The other
        // row carries its token inside the combined line, so the token is repeated here.
        const std::string_view ciphertext = args.size() == 5 ? args[4] : "QUJD*REVG";
        StringInput in("");
        StringOutput out;
        StringOutput err;
        EXPECT_EQ(RunCli(args, in, out, err), 0);
        EXPECT_EQ(out.Str(), DecryptText(1, 2, ciphertext));
        EXPECT_EQ(err.Str().rfind("kalvex-cli: warning: ", 0), 0u) << err.Str();
        // Counting newlines holds the warning to a single line, even with several bytes around it
        // dropped.
        EXPECT_EQ(std::count(err.Str().begin(), err.Str().end(), '\n'), 1);
    }
}

// Help is asked for in front of a command, behind it and after complete options; each form must
// win over the command itself and print to standard output.
TEST(CliCommands, HelpAndVersion) {
    for (const auto& args : {std::vector<std::string_view>{"--help"},
                             {"help"},
                             {"help", "encrypt"},
                             {"help", "--help"},
                             {"help", "help"},
                             {"--help", "keystream"},
                             {"encrypt", "--help"},
                             {"decrypt", "--keys", "1", "2", "--help"},
                             {"keystream", "--help"}}) {
        StringInput in("");
        StringOutput out;
        StringOutput err;
        EXPECT_EQ(RunCli(args, in, out, err), 0);
        EXPECT_EQ(out.Str().rfind("Usage: kalvex-cli", 0), 0u);
        EXPECT_EQ(err.Str(), "");
    }
    // A command has its own page, while "help help" falls back to the general one.
    EXPECT_NE(RunArgs({"help", "decrypt"}).out, RunArgs({"help"}).out);
    EXPECT_EQ(RunArgs({"help", "help"}).out, RunArgs({"help"}).out);
    const Result v = RunArgs({"--version"});
    EXPECT_EQ(v.status, 0);
    // The version is joined to its neighbours as adjacent literals, so KALVEX_VERSION must be a
    // string literal, not a variable or a number.
    EXPECT_EQ(v.out, "kalvex-cli " KALVEX_VERSION "\n");
}

// Fails its writes in one of three ways.
class FailingOutput : public Output {
  public:
    // With failOnlyOnFlush false the first Write throws. With true, writes are accepted and
    // dropped and the error appears only at Flush, as with a buffered stream whose data meets the
    // device late.
    FailingOutput(int errorNumber, bool failOnlyOnFlush)
        : m_errorNumber(errorNumber), m_failOnlyOnFlush(failOnlyOnFlush) {}
    void Write(std::string_view) override {
        if (!m_failOnlyOnFlush) {
            Fail();
        }
    }
    void Flush() override { Fail(); }

  private:
    void Fail() {
        // The number travels beside the text so that RunCli can tell a closed pipe from other
        // errors without reading the message.
        throw IoError("write error: " + std::string(strerror(m_errorNumber)), m_errorNumber);
    }
    int m_errorNumber;
    bool m_failOnlyOnFlush;
};

// Crosses three kinds of failure with three commands, nine runs in all. A full device must be
// reported whether Write or Flush brings the news, so a command that forgets to flush fails the
// second kind. EPIPE means that the reader has gone away: the status is still 1, but nothing is
// printed.
TEST(CliFailures, FailedWritesExitOne) {
    struct Case {
        int errorNumber;
        bool onlyOnFlush;
        std::string expectedErr;
    };
    for (const Case& c : {Case{ENOSPC, false, "kalvex-cli: write error: No space left on device\n"},
                          Case{ENOSPC, true, "kalvex-cli: write error: No space left on device\n"},
                          Case{EPIPE, false, ""}}) {
        for (const auto& args : {std::vector<std::string_view>{"encrypt", "hello"},
                                 std::vector<std::string_view>{"encrypt"},
                                 std::vector<std::string_view>{"decrypt", "1 2 QUJD"}}) {
            StringInput in("some input");
            FailingOutput out(c.errorNumber, c.onlyOnFlush);
            StringOutput err;
            EXPECT_EQ(RunCli(args, in, out, err), 1);
            EXPECT_EQ(err.Str(), c.expectedErr);
        }
    }
}

// Here only standard error is broken. The IoError thrown while the warning is written must stay
// inside RunCli, because the plaintext has been delivered and the status speaks for that.
TEST(CliFailures, UnwritableWarningDoesNotFailTheCommand) {
    const std::vector<std::string_view> args{"decrypt", "--keys", "1", "2", "QUJD*REVG"};
    StringInput in("");
    StringOutput out;
    FailingOutput err(EBADF, false);
    EXPECT_EQ(RunCli(args, in, out, err), 0);
    EXPECT_EQ(out.Str(), DecryptText(1, 2, "QUJD*REVG"));
}

// The first read already throws. Standard output must stay empty, so encrypt may not leave the key
// numbers there before its input has proved readable.
TEST(CliFailures, ReadErrorExitsOne) {
    class FailingInput : public Input {
      public:
        std::size_t Read(char*, std::size_t) override {
            throw IoError("read error: Is a directory", EISDIR);
        }
    };
    for (const auto& args :
         {std::vector<std::string_view>{"encrypt"}, std::vector<std::string_view>{"decrypt"}}) {
        FailingInput in;
        StringOutput out;
        StringOutput err;
        EXPECT_EQ(RunCli(args, in, out, err), 1);
        EXPECT_EQ(err.Str(), "kalvex-cli: read error: Is a directory\n");
        EXPECT_EQ(out.Str(), "");
    }
}

TEST(CliFailures, FileNameWithAZeroByteIsRefused) {
    // Cut at the zero byte, it would name /dev/null: an in-process caller must not reach it.
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of 11 characters; converted from a plain literal, the
    // view would end at the zero byte after 9 and name the device itself.
    for (const Result& r : {RunArgs({"encrypt", "--in", "/dev/null\0x"sv}),
                            RunArgs({"encrypt", "--out", "/dev/null\0x"sv, "hello"})}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Both options give the same message, with the zero byte written out as \x00 so that the
        // whole name can be seen.
        EXPECT_EQ(r.err, "kalvex-cli: cannot open '/dev/null\\x00x': Invalid argument\n");
    }
}

// Opening /dev/full succeeds and writing to it gives ENOSPC, which makes a write error available
// without filling a disk.
TEST(FdOutput, FailureSurfacesAtFlush) {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        // The inner block destroys the FdOutput before the descriptor is closed, so nothing its
        // destructor does can meet a closed descriptor.
        FdOutput out(fd);
        // This stands outside the try on purpose: the text has to stay in the buffer, and an
        // exception here would fail the test.
        out.Write("small enough to sit in the buffer");
        try {
            out.Flush();
            ADD_FAILURE() << "no error from /dev/full";
        } catch (const IoError& e) {
            EXPECT_EQ(e.ErrorNumber(), ENOSPC);
        }
    }
    ::close(fd);
}

// Deterministic pseudo-random bytes handed out in awkward piece sizes, so that reads end
// everywhere relative to the encoder's pieces.
class GeneratedInput : public Input {
  public:
    explicit GeneratedInput(std::size_t size) : m_left(size) {}
    // Gives the smallest of the room offered, the bytes left and the next piece size, and 0 once
    // nothing is left. The bytes depend only on their position, not on the cuts, so two generators
    // of one size yield the same data however they are read. With a buffer of 65536 the first
    // reads are 1, 2, 4093 and 65536 bytes.
    std::size_t Read(char* buf, std::size_t n) override {
        static constexpr std::size_t kPieces[] = {1, 2, 4093, 65537, 100000, 7, 196609};
        std::size_t take = std::min({n, m_left, kPieces[m_call++ % std::size(kPieces)]});
        for (std::size_t i = 0; i < take; ++i) {
            // One step of a linear congruential generator, relying on unsigned wrap-around at 64
            // bits. The byte is taken from the top because the low bits of such a generator repeat
            // after short periods.
            m_state = m_state * 6364136223846793005u + 1442695040888963407u;
            buf[i] = static_cast<char>(m_state >> 56);
        }
        m_left -= take;
        return take;
    }

  private:
    std::size_t m_left;
    std::size_t m_call = 0;
    std::uint64_t m_state = 42;
};

TEST(CliLargeInput, StreamedEncryptMatchesTheCoreAndRoundTrips) {
    // These keys give the longest key stream (11 bytes), so a lost stream offset shows.
    const std::int64_t k1 = 1700000000, k2 = -987654321;
    ASSERT_EQ(MakeKeyStream(k1, k2).size(), 11u);

    // One size that is a multiple of neither 3 nor the pieces, one that ends exactly on them.
    for (const std::size_t size : {std::size_t{5 * 1024 * 1024 + 1}, std::size_t{6 * 64 * 1024}}) {
        SCOPED_TRACE(size);
        std::string plain(size, '\0');
        GeneratedInput copy(size);
        // Collects the reference text from a second generator. Its reads end at other places than
        // those of the command, which does not matter because the bytes are the same.
        for (std::size_t filled = 0; filled < size;) {
            filled += copy.Read(plain.data() + filled, size - filled);
        }

        GeneratedInput in(size);
        const Result enc = RunArgs({"encrypt", "--keys", "1700000000", "-987654321"}, in);
        ASSERT_EQ(enc.status, 0);
        const std::string expected =
            FormatCombinedLine(k1, k2, EncryptTextWithKeys(plain, k1, k2).ciphertext) + "\n";
        // The sizes are compared first and the contents through EXPECT_TRUE, so that a mismatch
        // does not print megabytes of text.
        ASSERT_EQ(enc.out.size(), expected.size());
        EXPECT_TRUE(enc.out == expected);

        // 70001 leaves a remainder of 1 when divided by 4, so the reads keep cutting through
        // Base64 groups at changing places.
        StringInput encIn(enc.out, 70001);
        const Result dec = RunArgs({"decrypt"}, encIn);
        EXPECT_EQ(dec.status, 0);
        EXPECT_TRUE(dec.out == plain);
    }
}

// Standard input in pieces of at most `maxRead` bytes that complains if it is read again after
// it has reported its end (a terminal would wait for more typing there).
class PiecesInput : public Input {
  public:
    PiecesInput(std::string data, std::size_t maxRead) : m_in(std::move(data), maxRead) {}
    // Passes the read on and remembers a result of 0 as the end. A later call is recorded as a
    // test failure but still answered, so the run finishes and its output can be compared too.
    std::size_t Read(char* buf, std::size_t n) override {
        EXPECT_FALSE(m_ended) << "read again after the end";
        const std::size_t got = m_in.Read(buf, n);
        m_ended = got == 0;
        return got;
    }

  private:
    StringInput m_in;
    bool m_ended = false;
};

// A combined line on standard input is decrypted as it is read; cut anywhere, it must give what
// the core gives for the whole line: keys and token split across reads, white space right at a
// cut, text after the token, and fronts too long to parse again after every read.
TEST(CliLargeInput, CombinedLineInPiecesMatchesTheCore) {
    const std::string token =
        EncryptTextWithKeys(std::string(700000, 'x'), 1700000000, -3).ciphertext;
    const std::string line = "1700000000 -3 " + token;
    const std::string spaces(5 * 1024 * 1024, ' ');
    struct Case {
        std::string input;
        std::vector<std::size_t> maxReads;
    };
    // The largest size_t, which amounts to no limit on a read.
    const std::size_t all = static_cast<std::size_t>(-1);
    // In the first row the cuts fall before the token's last character, right after it, and after
    // the newline. The "*" row must decode with a warning. Reads of 3, 6 and 7 bytes split the
    // first key, as in "  1" and then "700". The rows with 5 MiB of spaces put the long stretch
    // before the keys, before the token, or where no token follows.
    const std::vector<Case> cases = {
        {line + "\n", {line.size() - 1, line.size(), line.size() + 1, 70001, all}},
        {line + " QUJD trailing\ntext", {line.size(), 4093, all}},
        {line.substr(0, 300000) + "*" + line.substr(300000) + "\n", {65537, all}},
        {"  17000" + line.substr(5), {3, 6, 7, all}},
        {spaces + line, {all, 1 << 20}},
        {"1700000000 -3" + spaces + token, {all, 1 << 20}},
        {"1700000000 -3" + spaces, {all, 1 << 20}},
        {"1700000000 -3", {1, all}},
    };
    for (const Case& c : cases) {
        const CombinedLine parsed = ParseCombinedLine(c.input);
        // Two fields are enough, since a line with keys and no token is a valid empty text.
        ASSERT_EQ(parsed.fieldsRead >= 2, true);
        const std::string expected = DecryptText(parsed.keyOne, parsed.keyTwo, parsed.ciphertext);
        for (const std::size_t maxRead : c.maxReads) {
            SCOPED_TRACE(testing::Message()
                         << "input of " << c.input.size() << " bytes, reads of " << maxRead);
            PiecesInput in(c.input, maxRead);
            const Result r = RunArgs({"decrypt"}, in);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out == expected)
                << r.out.size() << " bytes, expected " << expected.size();
            // A warning is due exactly when the token itself holds bad bytes. Text after the token
            // does not count, so " QUJD trailing" stays silent.
            EXPECT_EQ(r.err.empty(), !HasInvalidBase64Bytes(parsed.ciphertext));
        }
    }
    // A front of digits too long to be a number is parsed once, at the end, and rejected.
    PiecesInput digits(std::string(5 * 1024 * 1024, '7') + " 1 QUJD", 1 << 20);
    const Result r = RunArgs({"decrypt"}, digits);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kalvex::cli
