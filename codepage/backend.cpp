// SPDX-License-Identifier: MIT
#include "backend.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "utf8.h"

namespace kalvex::codepage::detail {
namespace {

// UTF-8 to UTF-8 either way: a check and a copy, with no converter in between.
class Utf8Backend final : public Backend {
  public:
    Step Convert(std::string_view input, std::string& out) override {
        const Utf8Scan scan = ScanUtf8(input.data(), input.size());
        out.append(input.data(), scan.validLength);
        switch (scan.status) {
            case Utf8Status::kValid:
                return {scan.validLength, StepStatus::kDone};
            case Utf8Status::kIncomplete:
                return {scan.validLength, StepStatus::kIncomplete};
            case Utf8Status::kInvalid:
                break;
        }
        return {scan.validLength, StepStatus::kInvalid};
    }

    void Flush(std::string&) override {}

    std::size_t InvalidLength(std::string_view input) override {
        return ReadUtf8Sequence(input.data(), input.size()).length;
    }
};

class IconvHandle {
  public:
    IconvHandle(const char* toCode, const char* fromCode) : m_cd(iconv_open(toCode, fromCode)) {}
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() {
        if (IsOpen()) iconv_close(m_cd);
    }
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

class IconvBackend final : public Backend {
  public:
    IconvBackend(std::string toCode, std::string fromCode)
        : m_toCode(std::move(toCode)),
          m_fromCode(std::move(fromCode)),
          m_cd(m_toCode.c_str(), m_fromCode.c_str()) {}

    bool IsOpen() const { return m_cd.IsOpen(); }

    Step Convert(std::string_view input, std::string& out) override {
        char* in = const_cast<char*>(input.data());  // iconv's signature; it only reads
        std::size_t inLeft = input.size();
        for (;;) {
            char* outPtr = m_scratch.get();
            std::size_t outLeft = kScratchSize;
            const std::size_t result = iconv(m_cd.Get(), &in, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(m_scratch.get(), static_cast<std::size_t>(outPtr - m_scratch.get()));
            const std::size_t consumed = input.size() - inLeft;
            if (result != static_cast<std::size_t>(-1)) return {consumed, StepStatus::kDone};
            if (error == E2BIG) continue;
            return {consumed, error == EINVAL ? StepStatus::kIncomplete : StepStatus::kInvalid};
        }
    }

    void Flush(std::string& out) override {
        char* outPtr = m_scratch.get();
        std::size_t outLeft = kScratchSize;
        iconv(m_cd.Get(), nullptr, nullptr, &outPtr, &outLeft);
        out.append(m_scratch.get(), static_cast<std::size_t>(outPtr - m_scratch.get()));
    }

    // Tries ever longer starts on a fresh converter: the first one it rejects outright is the
    // faulty sequence. A lone byte that no sequence starts with gives 1.
    std::size_t InvalidLength(std::string_view input) override {
        IconvHandle probe(m_toCode.c_str(), m_fromCode.c_str());
        if (!probe.IsOpen()) return 1;
        char sink[64];
        for (std::size_t length = 1; length <= 4 && length <= input.size(); ++length) {
            iconv(probe.Get(), nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(input.data());
            std::size_t inLeft = length;
            char* outPtr = sink;
            std::size_t outLeft = sizeof sink;
            const std::size_t result = iconv(probe.Get(), &in, &inLeft, &outPtr, &outLeft);
            if (result != static_cast<std::size_t>(-1) || errno != EINVAL) {
                return result == static_cast<std::size_t>(-1) ? length : 1;
            }
        }
        return 1;
    }

  private:
    // Output of one iconv call; a block of input that gives more is converted in several calls.
    static constexpr std::size_t kScratchSize = 256 * 1024;

    std::string m_toCode;
    std::string m_fromCode;
    IconvHandle m_cd;
    std::unique_ptr<char[]> m_scratch{new char[kScratchSize]};
};

// glibc's name for the Windows table of each code page. CP936 is GBK with the euro sign at 0x80,
// CP949 is the Unified Hangul Code, CP950 has Microsoft's Big5 additions, CP932 is the Windows
// form of Shift_JIS (0x5C is the backslash, with the NEC and IBM extensions).
std::string IconvName(int codePage) {
    if (codePage == 54936) return "GB18030";
    return "CP" + std::to_string(codePage);
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Encoding& encoding, Direction direction) {
    if (encoding.codePage == kUtf8CodePage) return std::make_unique<Utf8Backend>();
    const std::string name = IconvName(encoding.codePage);
    auto backend = direction == Direction::kEncode ? std::make_unique<IconvBackend>(name, "UTF-8")
                                                   : std::make_unique<IconvBackend>("UTF-8", name);
    if (!backend->IsOpen()) return nullptr;
    return backend;
}

}  // namespace kalvex::codepage::detail
