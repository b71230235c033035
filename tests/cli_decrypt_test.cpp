// SPDX-License-Identifier: MIT
// kalvex-cli decrypt in bounded memory, run in-process with its sizes shrunk to a few bytes, so
// that short texts cross every boundary: the pieces it reads and decodes, and the plaintext it
// holds in memory before a scratch file takes it. Every way in (a stream, a regular file read
// twice, one named with --in) and out (a stream, a new --out file, a regular file written in
// place, one opened for appending) must give what the in-memory decoder gives for the whole
// ciphertext.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/testing/base64_checks.h"
#include "cli/decrypt.h"
#include "cli/files.h"
#include "cli/io.h"
#include "cli/run_cli.h"
#include "cli_run.h"
#include "string_io.h"
#include "temp_folder.h"

namespace kalvex::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kKeyOne = 1700000000;
constexpr std::int64_t kKeyTwo = -987654321;  // the longest key stream: a lost offset shows

// Sets the decrypt sizes for one scope.
class SizesFor {
  public:
    explicit SizesFor(StreamSizes sizes) : m_saved(g_streamSizes) { g_streamSizes = sizes; }
    ~SizesFor() { g_streamSizes = m_saved; }

  private:
    StreamSizes m_saved;
};

using Result = CliResult;

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng());
    }
    return s;
}

// `text` with `c` inserted before every `step`-th byte, starting at `first`.
std::string Every(std::string text, std::size_t first, std::size_t step, char c) {
    for (std::size_t pos = first; pos < text.size(); pos += step + 1) {
        text.insert(pos, 1, c);
    }
    return text;
}

// A fresh directory for --out files, and $TMPDIR put back as it was.
class CliDecryptOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        m_oldTmpdir = old ? std::optional<std::string>(old) : std::nullopt;
    }
    void TearDown() override {
        if (m_oldTmpdir) {
            ::setenv("TMPDIR", m_oldTmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    static std::string ReadFile(const fs::path& path) {
        std::ostringstream s;
        s << std::ifstream(path, std::ios::binary).rdbuf();
        return s.str();
    }

    kalvex::test::TempFolder m_folder{"cli-decrypt"};
    const fs::path& m_dir = m_folder.Path();
    std::optional<std::string> m_oldTmpdir;
};

// Runs with standard output written to the file `path` through a descriptor opened with `flags`,
// after `before`; returns the status and the file's content.
std::pair<int, std::string> RunToFile(const std::vector<std::string_view>& args, Input& in,
                                      Files& files, const fs::path& path, int flags,
                                      const std::string& before) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    // At its end, as after `{ printf kept; kalvex-cli ...; } > file`.
    const int fd = ::open(path.c_str(), O_WRONLY | flags);
    EXPECT_GE(fd, 0);
    ::lseek(fd, 0, SEEK_END);
    StringOutput err;
    int status = -1;
    {
        // A small buffer, so that plaintext reaches the file, and is cut back, in short texts.
        FdOutput out(fd, 16);
        status = RunCli(args, in, out, err, files);
    }
    ::close(fd);
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return {status, s.str()};
}

TEST_F(CliDecryptOnDisk, EveryPathGivesTheWholeTextsPlaintext) {
    const std::string clean =
        EncryptTextWithKeys(RandomBytes(700, 1), kKeyOne, kKeyTwo).ciphertext;  // 936 characters
    const std::size_t mid = clean.size() / 2 + 1;
    std::string wrapped;
    for (std::size_t pos = 0; pos < clean.size(); pos += 76) {
        wrapped += clean.substr(pos, 76) + "\r\n";
    }
    for (const StreamSizes& sizes : {StreamSizes{1, 0}, StreamSizes{4, 3}, StreamSizes{7, 10},
                                     StreamSizes{64, 500}, StreamSizes{256, 4096}}) {
        const SizesFor scope(sizes);
        const std::size_t p = sizes.piece;
        struct Case {
            const char* what;
            std::string ciphertext;
        };
        const std::vector<Case> cases = {
            {"no invalid byte", clean},
            {"wrapped", wrapped},
            {"invalid first", "*" + clean},
            {"invalid in the middle", clean.substr(0, mid) + "\t" + clean.substr(mid)},
            {"invalid last", clean + "!"},
            {"invalid last, wrapped", wrapped + "\x80"},
            {"invalid in every piece", Every(clean, p / 2, std::max<std::size_t>(p - 1, 1), '.')},
            {"invalid at every piece's end", Every(clean, p - 1, p, '\x01')},
            {"padding before and after an invalid byte", clean.substr(0, 400) +
                                                             "QQ==" + clean.substr(400, 100) + "-" +
                                                             "QUE=" + clean.substr(500)},
            {"a group cut by the invalid byte", clean.substr(0, 401) + "_" + clean.substr(401)},
            {"nothing but invalid bytes", std::string(300, '\xff')},
            {"empty", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << p << ", "
                                            << sizes.heldInMemory << " bytes in memory");
            const std::string expected = DecryptText(kKeyOne, kKeyTwo, c.ciphertext);
            const bool warns = HasInvalidBase64Bytes(c.ciphertext);
            const std::string line = FormatCombinedLine(kKeyOne, kKeyTwo, c.ciphertext);
            // A combined line's token ends at white space: the wrapped text gives its first line.
            const CombinedLine parsed = ParseCombinedLine(line + " trailing words");
            const std::string fromLine = DecryptText(kKeyOne, kKeyTwo, parsed.ciphertext);
            const bool lineWarns = HasInvalidBase64Bytes(parsed.ciphertext);

            const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
            const std::vector<std::string_view> withKeys = {"decrypt", "--keys", k1, k2};
            const std::vector<std::string_view> fromStdin = {"decrypt"};
            RealFiles files;
            // Into a stream: a pipe is held, a regular file (a stand-in here) read twice.
            for (const auto kind : {StringInput::Kind::kStream, StringInput::Kind::kRereadable}) {
                for (const std::size_t maxRead : {std::size_t{3}, static_cast<std::size_t>(-1)}) {
                    SCOPED_TRACE(testing::Message()
                                 << (kind == StringInput::Kind::kStream ? "stream" : "file")
                                 << ", reads of " << maxRead);
                    StringInput cipherIn(c.ciphertext, maxRead, kind);
                    const Result a = RunArgs(withKeys, cipherIn, files);
                    EXPECT_EQ(a.status, 0);
                    EXPECT_TRUE(a.out == expected) << a.out.size() << " of " << expected.size();
                    EXPECT_EQ(!a.err.empty(), warns) << a.err;

                    StringInput lineIn(line + " trailing words\n", maxRead, kind);
                    const Result b = RunArgs(fromStdin, lineIn, files);
                    EXPECT_EQ(b.status, 0);
                    EXPECT_TRUE(b.out == fromLine) << b.out.size() << " of " << fromLine.size();
                    EXPECT_EQ(!b.err.empty(), lineWarns) << b.err;
                }
            }
            // A real file: named with --in, and as standard input that begins part of the way
            // into the file (after bytes someone else read).
            const fs::path cipherFile = m_dir / "cipher";
            const fs::path lineFile = m_dir / "line";
            std::ofstream(cipherFile, std::ios::binary) << c.ciphertext;
            std::ofstream(lineFile, std::ios::binary) << "read before" << line << " trailing words";
            StringInput noStdin("");
            const Result named =
                RunArgs({"decrypt", "--keys", k1, k2, "--in", cipherFile.string()}, noStdin, files);
            EXPECT_EQ(named.status, 0);
            EXPECT_TRUE(named.out == expected) << named.out.size() << " of " << expected.size();
            EXPECT_EQ(!named.err.empty(), warns) << named.err;
            const int fd = ::open(lineFile.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::lseek(fd, 11, SEEK_SET), 11);
            FdInput lineFd(fd);
            const Result fromFd = RunArgs(fromStdin, lineFd, files);
            ::close(fd);
            EXPECT_EQ(fromFd.status, 0);
            EXPECT_TRUE(fromFd.out == fromLine) << fromFd.out.size() << " of " << fromLine.size();
            EXPECT_EQ(!fromFd.err.empty(), lineWarns) << fromFd.err;

            // A new --out file takes the plaintext as it comes, emptied at each invalid byte.
            const std::string out = (m_dir / "plain").string();
            std::vector<std::string_view> toFile = withKeys;
            toFile.insert(toFile.end(), {"--out", out});
            StringInput fileIn(c.ciphertext, 3);
            const Result f = RunArgs(toFile, fileIn, files);
            EXPECT_EQ(f.status, 0);
            EXPECT_EQ(f.out, "");
            EXPECT_TRUE(ReadFile(out) == expected);
            EXPECT_EQ(!f.err.empty(), warns) << f.err;
            // So does standard output that is a regular file written at its end, cut back to
            // where it began; one opened for appending is held or read twice like a stream.
            for (const int flags : {0, O_APPEND}) {
                for (const auto kind :
                     {StringInput::Kind::kStream, StringInput::Kind::kRereadable}) {
                    SCOPED_TRACE(testing::Message()
                                 << "standard output a file" << (flags ? ", appending" : "")
                                 << (kind == StringInput::Kind::kStream ? ", stream" : ", file"));
                    StringInput in(c.ciphertext, 5, kind);
                    const auto [status, content] =
                        RunToFile(withKeys, in, files, m_dir / "stdout", flags, "kept");
                    EXPECT_EQ(status, 0);
                    EXPECT_TRUE(content == "kept" + expected)
                        << content.size() << " of " << expected.size() + 4;
                }
            }
            // The same as an argument.
            StringInput none("");
            std::vector<std::string_view> args = withKeys;
            args.push_back("--");
            args.push_back(c.ciphertext);
            const Result t = RunArgs(args, none, files);
            EXPECT_EQ(t.status, 0);
            EXPECT_TRUE(t.out == expected);
        }
    }
}

// A standard output file is cut back to where it began when the command fails after it has
// written there: bad plaintext for the code page found at the end, or the input failing.
TEST_F(CliDecryptOnDisk, AFailureLeavesAStandardOutputFileAsItWas) {
    // Its data, then a read error or the end.
    class EndsIn : public Input {
      public:
        EndsIn(std::string data, bool error) : m_data(std::move(data)), m_error(error) {}
        std::size_t Read(char* buf, std::size_t n) override {
            if (m_data.empty() && m_error) {
                throw IoError("read error: Input/output error", EIO);
            }
            const std::size_t take = std::min(n, m_data.size());
            std::copy_n(m_data.data(), take, buf);
            m_data.erase(0, take);
            return take;
        }

      private:
        std::string m_data;
        bool m_error;
    };
    const SizesFor scope({16, 100});
    const std::string plain = RandomBytes(3000, 6);
    const std::string ciphertext = EncryptTextWithKeys(plain, kKeyOne, kKeyTwo).ciphertext;
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    RealFiles files;
    struct Case {
        std::vector<std::string_view> args;
        std::string input;
        int status;
    };
    for (const Case& c :
         {Case{{"decrypt", "--keys", k1, k2}, ciphertext, 1},
          // Valid GBK up to its last byte, a lead byte with nothing after it.
          Case{{"decrypt", "--keys", k1, k2, "--encoding", "gbk"},
               EncryptTextWithKeys(std::string(3000, 'a') + "\x81", kKeyOne, kKeyTwo).ciphertext,
               2},
          Case{{"encrypt", "--keys", k1, k2}, plain, 1}}) {
        SCOPED_TRACE(c.args[0]);
        EndsIn in(c.input, c.status == 1);
        const auto [status, content] = RunToFile(c.args, in, files, m_dir / "stdout", 0, "kept");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(content, "kept");
    }
}

// A file that changes between the two reads (standard output a pipe): cut short, or with an
// invalid byte where the first read found none. The command fails with status 1 and says why.
TEST_F(CliDecryptOnDisk, AFileChangedBetweenItsTwoReadsFailsWithItsReason) {
    class ChangedOnSecondRead : public Input {
      public:
        ChangedOnSecondRead(Input& file, fs::path path, std::string changed)
            : m_file(file), m_path(std::move(path)), m_changed(std::move(changed)) {}
        std::size_t Read(char* buf, std::size_t n) override { return m_file.Read(buf, n); }
        std::optional<std::uint64_t> RereadableSize() override { return m_file.RereadableSize(); }
        std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n) override {
            if (offset == 0 && ++m_starts == 2) {
                std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_changed;
            }
            return m_file.ReadAt(offset, buf, n);
        }

      private:
        Input& m_file;
        fs::path m_path;
        std::string m_changed;
        int m_starts = 0;
    };
    const SizesFor scope({64, 100});
    const std::string ciphertext =
        EncryptTextWithKeys(RandomBytes(6000, 5), kKeyOne, kKeyTwo).ciphertext;
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    const fs::path path = m_dir / "cipher";
    for (const std::string& changed :
         {std::string(), ciphertext.substr(0, 100), "*" + ciphertext.substr(1)}) {
        SCOPED_TRACE(changed.size());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << ciphertext;
        const int fd = ::open(path.c_str(), O_RDONLY);
        FdInput file(fd);
        ChangedOnSecondRead in(file, path, changed);
        RealFiles files;
        const Result r = RunArgs({"decrypt", "--keys", k1, k2}, in, files);
        ::close(fd);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kalvex-cli: the input file changed while it was being read\n");
        // Found before the first byte of plaintext went out, or after some did (cut short).
        EXPECT_TRUE(r.out.empty() || changed.size() == 100);
    }
}

// Files whose scratch file cannot be made, or fails its writes once it holds `room` bytes, as on
// a full disk; --out files are thrown away and counted when committed.
class FaultyFiles : public Files {
  public:
    explicit FaultyFiles(std::optional<std::size_t> room) : m_room(room) {}

    bool IsFile(std::string_view) override { return false; }
    std::unique_ptr<Input> OpenInput(std::string_view) override {
        throw IoError("no input files here", ENOENT);
    }
    std::unique_ptr<OutputFile> CreateOutput(std::string_view) override {
        class Out : public OutputFile {
          public:
            explicit Out(int& commits) : m_commits(commits) {}
            void Write(std::string_view) override {}
            void Commit() override { ++m_commits; }

          private:
            int& m_commits;
        };
        return std::make_unique<Out>(commits);
    }
    std::unique_ptr<ScratchFile> CreateScratch() override {
        if (!m_room) {
            throw IoError("cannot create a temporary file in '/gone': No such file or directory",
                          ENOENT);
        }
        class Scratch : public ScratchFile {
          public:
            explicit Scratch(std::size_t room) : m_room(room) {}
            void Append(std::string_view bytes) override {
                if (m_held + bytes.size() > m_room) {
                    throw IoError(
                        "cannot write a temporary file in '/full': No space left on device",
                        ENOSPC);
                }
                m_held += bytes.size();
            }
            void Clear() override { m_held = 0; }
            void CopyTo(Output&) override { ADD_FAILURE() << "copied out after a failure"; }

          private:
            std::size_t m_room;
            std::size_t m_held = 0;
        };
        return std::make_unique<Scratch>(*m_room);
    }

    int commits = 0;

  private:
    std::optional<std::size_t> m_room;
};

// The --out files of these stand-ins cannot start over, so the scratch file is used for them too.
TEST(CliDecrypt, AScratchFileThatFailsStopsWithNothingWritten) {
    const SizesFor scope({16, 100});
    const std::string ciphertext =
        EncryptTextWithKeys(RandomBytes(1000, 2), kKeyOne, kKeyTwo).ciphertext;
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    struct Case {
        std::optional<std::size_t> room;
        std::string message;
    };
    for (const Case& c :
         {Case{std::nullopt, "cannot create a temporary file in '/gone'"},
          Case{0, "cannot write a temporary file in '/full': No space left on device"},
          Case{500, "cannot write a temporary file in '/full': No space left on device"}}) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.message << (toFile ? ", --out" : ""));
            FaultyFiles files(c.room);
            std::vector<std::string_view> args = {"decrypt", "--keys", k1, k2};
            if (toFile) {
                args.insert(args.end(), {"--out", "plain.txt"});
            }
            StringInput in(ciphertext, 7);
            const Result r = RunArgs(args, in, files);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "kalvex-cli: " + c.message +
                                 (c.room ? "" : ": No such file or directory") + "\n");
            EXPECT_EQ(files.commits, 0);
        }
    }
}

// A new --out file that has already been written to (more plaintext than fits in any buffer
// before the last invalid byte) is emptied there, down to the disk.
TEST_F(CliDecryptOnDisk, OutFileStartsOverAtTheLastInvalidByte) {
    const std::string ciphertext =
        EncryptTextWithKeys(RandomBytes(3 << 20, 4), kKeyOne, kKeyTwo).ciphertext + "*" +
        EncryptTextWithKeys("the end", kKeyOne, kKeyTwo).ciphertext;
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    const std::string out = (m_dir / "plain").string();
    RealFiles files;
    StringInput in(ciphertext);
    const Result r = RunArgs({"decrypt", "--keys", k1, k2, "--out", out}, in, files);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(out), "the end");
}

// The scratch file under $TMPDIR, needed only when the output cannot start over (standard
// output that is a stream): an unusable place fails with its reason and writes nothing; a usable
// one is left empty; a new --out file takes the plaintext itself and needs none.
TEST_F(CliDecryptOnDisk, ScratchFileOnlyForStandardOutput) {
    const SizesFor scope({16, 100});
    std::ofstream(m_dir / "a-file") << "x";
    fs::create_directory(m_dir / "tmp");
    const std::string ciphertext =
        EncryptTextWithKeys(RandomBytes(1000, 3), kKeyOne, kKeyTwo).ciphertext;
    const std::string expected = DecryptText(kKeyOne, kKeyTwo, ciphertext);
    const std::string k1 = std::to_string(kKeyOne), k2 = std::to_string(kKeyTwo);
    const std::string out = (m_dir / "plain.txt").string();
    struct Case {
        std::string tmpdir;
        std::string err;  // for standard output; empty: it works
    };
    for (const Case& c : {Case{(m_dir / "missing").string(), "No such file or directory"},
                          Case{(m_dir / "a-file").string(), "Not a directory"},
                          Case{(m_dir / "tmp").string(), ""}}) {
        SCOPED_TRACE(c.tmpdir);
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        RealFiles files;
        StringInput in(ciphertext);
        const Result r = RunArgs({"decrypt", "--keys", k1, k2}, in, files);
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out == expected);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "kalvex-cli: cannot create a temporary file in '" + c.tmpdir +
                                 "': " + c.err + "\n");
        }
        StringInput again(ciphertext);
        const Result f = RunArgs({"decrypt", "--keys", k1, k2, "--out", out}, again, files);
        EXPECT_EQ(f.status, 0);
        EXPECT_TRUE(ReadFile(out) == expected);
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a-file", "plain.txt", "tmp"}));
}

}  // namespace
}  // namespace kalvex::cli
