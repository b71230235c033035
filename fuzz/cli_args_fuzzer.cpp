// SPDX-License-Identifier: MIT
// kalvex-cli's argument handling, in-process, on any argument list and any standard input. The
// input splits at zero bytes: the first byte says how many arguments follow, and whatever comes
// after them is standard input. Whatever the arguments, the run ends with status 0, 1 or 2, bad
// input writes nothing to standard output, a failed run leaves no --out file, and a combined line
// that encrypt prints decrypts back to the text it was given (in its --encoding, if any).
// Decrypting standard input matches the core, from a stream and from a stand-in for a regular
// file (read twice), to standard output (a stream, or a file that takes the plaintext as it
// comes) and to a new --out file, and through the GBK code page matches the whole-text
// conversion (encrypting too), with errors as status 2 and nothing written, a file on standard
// output cut back to where it began. The input's last byte shrinks the pieces and the memory
// allowance to a few bytes, so that plaintext goes to the scratch file and back. Files named by
// --in and --out and the scratch file are stand-ins in memory: the real disk is never touched,
// whatever the arguments. With the last byte's top bit set the scratch file fails its writes, as on
// a full disk: output held back for standard output then ends with status 1 and nothing written,
// while a new --out file, which takes the plaintext itself, needs no scratch file.
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cipher/testing/base64_checks.h"
#include "cli/decrypt.h"
#include "cli/files.h"
#include "cli/io.h"
#include "cli/run_cli.h"
#include "codepage/encoding.h"
#include "codepage/text_conversion.h"
#include "fuzz_check.h"
#include "string_io.h"

namespace {

// A name that starts with "f" is a file holding kFileContent; any other cannot be opened. An
// output name that starts with "x" cannot be created, and one that starts with "full" fails
// its writes.
constexpr std::string_view kFileContent = "contents of a stand-in file\n";

class FakeFiles : public kalvex::cli::Files {
  public:
    bool IsFile(std::string_view path) override { return path.starts_with('f'); }

    std::unique_ptr<kalvex::cli::Input> OpenInput(std::string_view path) override {
        if (!path.starts_with('f')) {
            Fail(ENOENT);
        }
        return std::make_unique<kalvex::cli::StringInput>(std::string(kFileContent));
    }

    std::unique_ptr<kalvex::cli::OutputFile> CreateOutput(std::string_view path) override {
        if (path.starts_with('x')) {
            Fail(EACCES);
        }
        return std::make_unique<FakeOutput>(*this, path.starts_with("full"));
    }

    std::unique_ptr<kalvex::cli::ScratchFile> CreateScratch() override {
        return std::make_unique<FakeScratch>(*this);
    }

    bool scratchFull = false;            // the scratch file fails its writes
    bool failed = false;                 // some file operation failed
    std::vector<std::string> committed;  // each --out file's content, once committed

  private:
    class FakeScratch : public kalvex::cli::ScratchFile {
      public:
        explicit FakeScratch(FakeFiles& files) : m_files(files) {}
        void Append(std::string_view bytes) override {
            if (m_files.scratchFull) {
                m_files.Fail(ENOSPC);
            }
            m_data += bytes;
        }
        void Clear() override { m_data.clear(); }
        void CopyTo(kalvex::cli::Output& out) override { out.Write(m_data); }

      private:
        FakeFiles& m_files;
        std::string m_data;
    };

    class FakeOutput : public kalvex::cli::OutputFile {
      public:
        FakeOutput(FakeFiles& files, bool full) : m_files(files), m_full(full) {}
        void Write(std::string_view bytes) override {
            if (m_full) {
                m_files.Fail(ENOSPC);
            }
            m_data += bytes;
        }
        void Commit() override { m_files.committed.push_back(m_data); }
        bool CanStartOver() const override { return true; }
        void StartOver() override { m_data.clear(); }

      private:
        FakeFiles& m_files;
        bool m_full;
        std::string m_data;
    };

    [[noreturn]] void Fail(int errorNumber) {
        failed = true;
        throw kalvex::cli::IoError("stand-in file error", errorNumber);
    }
};

// Standard output that is a regular file written at its end: it takes plaintext as it comes and
// is cut back, at an invalid byte or when the command fails.
class FileLikeOutput : public kalvex::cli::Output {
  public:
    void Write(std::string_view bytes) override { data += bytes; }
    bool CanStartOver() const override { return true; }
    void StartOver() override { data.clear(); }
    std::string data;
};

struct Run {
    int status = -1;
    std::string out;
    std::string err;
    bool fileFailed = false;
    std::vector<std::string> committed;
};

using Kind = kalvex::cli::StringInput::Kind;

Run RunWith(const std::vector<std::string_view>& args, std::string stdinBytes, std::size_t maxRead,
            Kind kind = Kind::kStream, bool scratchFull = false, bool fileStdout = false) {
    kalvex::cli::StringInput in(std::move(stdinBytes), maxRead, kind);
    kalvex::cli::StringOutput stream;
    FileLikeOutput file;
    kalvex::cli::Output& out = fileStdout ? static_cast<kalvex::cli::Output&>(file) : stream;
    kalvex::cli::StringOutput err;
    FakeFiles files;
    files.scratchFull = scratchFull;
    Run run;
    run.status = kalvex::cli::RunCli(args, in, out, err, files);
    run.out = fileStdout ? file.data : stream.Str();
    run.err = err.Str();
    run.fileFailed = files.failed;
    run.committed = files.committed;
    return run;
}

// The fuzzer's bytes as a command line, its standard input and the surroundings it runs in.
struct Case {
    std::vector<std::string_view> args;
    std::string stdinBytes;
    std::size_t maxRead = static_cast<std::size_t>(-1);
    bool scratchFull = false;
    bool fileStdout = false;
};

// Also shrinks the pieces and the memory allowance as the last byte says.
Case ReadCase(const std::uint8_t* data, std::size_t size) {
    Case c;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t wantedArgs = data[0] % 8;
    // Small reads now and then, as from a pipe, so the streaming paths see short pieces.
    if (data[0] & 0x80) {
        c.maxRead = 1 + data[0] % 7;
    }
    const std::uint8_t last = data[size - 1];
    kalvex::cli::g_streamSizes = {1 + last % 16u, last % 48u};
    c.scratchFull = (last & 0x80) != 0;
    std::size_t pos = 0;
    while (c.args.size() < wantedArgs && pos <= input.size()) {
        const std::size_t end = std::min(input.find('\0', pos), input.size());
        c.args.push_back(input.substr(pos, end - pos));
        pos = end + 1;
    }
    c.stdinBytes = std::string(pos < input.size() ? input.substr(pos) : std::string_view());
    // Standard output a file now and then, so that bad input must leave it as it was.
    c.fileStdout = (data[0] & 0x40) != 0;
    return c;
}

// What holds for any arguments: the status, nothing written on bad input, no --out file left by
// a failure.
void CheckAnyRun(const Run& run) {
    FUZZ_CHECK(run.status == 0 || run.status == 1 || run.status == 2);
    if (run.status == 2) {
        FUZZ_CHECK(run.out.empty());
        FUZZ_CHECK(!run.err.empty());
    }
    // String streams cannot fail, so only a stand-in file (or running out of memory) gives 1.
    FUZZ_CHECK(run.status != 1 || run.fileFailed);
    FUZZ_CHECK(run.committed.size() <= 1);
    FUZZ_CHECK(run.status == 0 || run.committed.empty());
}

// Both ways of decrypting standard input, read in small pieces, against the core on the whole.
// A failed scratch file is the only way to fail, and then nothing is written.
void CheckDecryptMatchesTheCore(const Case& c) {
    const std::string& stdinBytes = c.stdinBytes;
    const std::size_t maxRead = c.maxRead;
    const bool scratchFull = c.scratchFull;
    const kalvex::CombinedLine line = kalvex::ParseCombinedLine(stdinBytes);
    for (const Kind kind : {Kind::kStream, Kind::kRereadable}) {
        const Run withKeys = RunWith({"decrypt", "--keys", "-7", "123456789"}, stdinBytes, maxRead,
                                     kind, scratchFull);
        FUZZ_CHECK(withKeys.status == 0 ||
                   (withKeys.status == 1 && withKeys.fileFailed && withKeys.out.empty()));
        if (withKeys.status == 0) {
            FUZZ_CHECK(withKeys.out == kalvex::DecryptText(-7, 123456789, stdinBytes));
            FUZZ_CHECK(withKeys.err.empty() == !kalvex::HasInvalidBase64Bytes(stdinBytes));
        }
        // So does standard output that is a file.
        const Run toStdoutFile = RunWith({"decrypt", "--keys", "-7", "123456789"}, stdinBytes,
                                         maxRead, kind, scratchFull, true);
        FUZZ_CHECK(toStdoutFile.status == 0 &&
                   toStdoutFile.out == kalvex::DecryptText(-7, 123456789, stdinBytes));
        // A new --out file takes the plaintext as it comes and starts over at invalid bytes.
        const Run toFile = RunWith({"decrypt", "--keys", "-7", "123456789", "--out", "fout"},
                                   stdinBytes, maxRead, kind, scratchFull);
        FUZZ_CHECK(toFile.status == 0 && toFile.out.empty() && toFile.committed.size() == 1);
        FUZZ_CHECK(toFile.committed[0] == kalvex::DecryptText(-7, 123456789, stdinBytes));
        const Run fromLine = RunWith({"decrypt"}, stdinBytes, maxRead, kind, scratchFull);
        if (line.fieldsRead < 2) {
            FUZZ_CHECK(fromLine.status == 2 && fromLine.out.empty());
        } else if (fromLine.status == 0) {
            FUZZ_CHECK(fromLine.out ==
                       kalvex::DecryptText(line.keyOne, line.keyTwo, line.ciphertext));
        } else {
            FUZZ_CHECK(fromLine.status == 1 && fromLine.fileFailed && fromLine.out.empty());
        }
    }
}

// Through a code page: what the core and the whole-text conversion give, or status 2 and
// nothing written (or 1, for a full scratch file).
void CheckCodePage(const Case& c) {
    const std::string& stdinBytes = c.stdinBytes;
    const std::size_t maxRead = c.maxRead;
    const bool scratchFull = c.scratchFull;
    const bool fileStdout = c.fileStdout;
    const kalvex::codepage::Encoding gbk = *kalvex::codepage::FindEncoding("gbk");
    const kalvex::codepage::DecodeResult text =
        kalvex::codepage::Decode(kalvex::DecryptText(-7, 123456789, stdinBytes), gbk);
    const Run decoded = RunWith({"decrypt", "--keys", "-7", "123456789", "--encoding", "gbk"},
                                stdinBytes, maxRead, Kind::kStream, scratchFull, fileStdout);
    FUZZ_CHECK(decoded.status == 0
                   ? !text.error && decoded.out == text.text
                   : decoded.out.empty() &&
                         (decoded.status == 2 ? text.error.has_value() : decoded.fileFailed));
    const kalvex::codepage::EncodeResult bytes = kalvex::codepage::Encode(stdinBytes, gbk);
    const Run encoded = RunWith({"encrypt", "--keys", "5", "7", "--encoding", "gbk"}, stdinBytes,
                                maxRead, Kind::kStream, scratchFull, fileStdout);
    FUZZ_CHECK(encoded.status == 0
                   ? !bytes.error &&
                         encoded.out ==
                             kalvex::FormatCombinedLine(
                                 5, 7, kalvex::EncryptTextWithKeys(bytes.bytes, 5, 7).ciphertext) +
                                 "\n"
                   : encoded.out.empty() &&
                         (encoded.status == 2 ? bytes.error.has_value() : encoded.fileFailed));
}

// The combined line a successful encrypt printed decrypts back to the text it was given.
void CheckEncryptReadsBack(const Case& c, const Run& run) {
    const std::vector<std::string_view>& args = c.args;
    const std::string& stdinBytes = c.stdinBytes;
    const bool printedHelp = run.out.starts_with("Usage: ");
    if (run.status == 0 && !args.empty() && args[0] == "encrypt" && !printedHelp) {
        // The line went to standard output, or to the --out file and nothing to standard output.
        FUZZ_CHECK(run.committed.empty() || run.out.empty());
        const std::string line = run.committed.empty() ? run.out : run.committed.front();
        // Read back in the code page it was written in, if one was given.
        std::vector<std::string_view> decrypt{"decrypt"};
        for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
            if (args[i].starts_with("--encoding=")) {
                decrypt.push_back(args[i]);
            } else if (args[i] == "--encoding" && i + 1 < args.size()) {
                decrypt.insert(decrypt.end(), {args[i], args[i + 1]});
            }
        }
        const Run back = RunWith(decrypt, line, static_cast<std::size_t>(-1));
        FUZZ_CHECK(back.status == 0);
        // The text came from standard input, an --in file or one of the arguments (options may
        // follow it).
        bool fromInput = back.out == stdinBytes || back.out == kFileContent;
        for (std::size_t i = 1; i < args.size(); ++i) {
            fromInput = fromInput || back.out == args[i];
        }
        FUZZ_CHECK(fromInput);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (kalvex::BuildKeyAlphabet(), true);
    (void)ready;
    if (size == 0) {
        return 0;
    }
    const Case c = ReadCase(data, size);
    const Run run = RunWith(c.args, c.stdinBytes, c.maxRead, Kind::kStream, false, c.fileStdout);
    CheckAnyRun(run);
    CheckDecryptMatchesTheCore(c);
    CheckCodePage(c);
    CheckEncryptReadsBack(c, run);
    return 0;
}
