// SPDX-License-Identifier: MIT
#include "backend.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "iconv_pool.h"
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

    InvalidSpan LocateInvalid(std::string_view input, std::size_t stoppedAt) override {
        return {stoppedAt,
                ReadUtf8Sequence(input.data() + stoppedAt, input.size() - stoppedAt).length};
    }
};

class IconvBackend final : public Backend {
  public:
    IconvBackend(std::string toCode, std::string fromCode)
        : m_toCode(std::move(toCode)),
          m_fromCode(std::move(fromCode)),
          m_cd(m_toCode, m_fromCode) {}

    bool IsOpen() const { return m_cd.IsOpen(); }

    Step Convert(std::string_view input, std::string& out) override {
        char* in = const_cast<char*>(input.data());  // iconv's signature; it only reads
        std::size_t inLeft = input.size();
        // Room for the usual growth (a byte can become up to three); the loop takes the rest.
        ReserveScratch(std::min(kMaxScratch, 3 * input.size() + 16));
        for (;;) {
            char* outPtr = m_scratch.get();
            std::size_t outLeft = m_scratchSize;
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
        ReserveScratch(64);
        char* outPtr = m_scratch.get();
        std::size_t outLeft = m_scratchSize;
        iconv(m_cd.Get(), nullptr, nullptr, &outPtr, &outLeft);
        out.append(m_scratch.get(), static_cast<std::size_t>(outPtr - m_scratch.get()));
    }

    InvalidSpan LocateInvalid(std::string_view input, std::size_t stoppedAt) override {
        const std::string_view rest = input.substr(stoppedAt);
        // Ever longer starts of the rest: the first that is rejected outright is the faulty
        // sequence.
        for (std::size_t length = 1; length <= 4 && length <= rest.size(); ++length) {
            const Probe probe = ProbeAlone(rest.substr(0, length));
            if (probe.stopped && probe.consumed == 0) return {stoppedAt, length};
            if (!probe.stopped && !probe.cutOff) break;  // a good character: not here
        }
        // glibc's decoder for 949 steps over some invalid pairs (A2 E8) before it stops. Such a
        // sequence is just behind the stop: rejected on its own, after being read, with no output.
        for (std::size_t length = 1; length <= 4 && length <= stoppedAt; ++length) {
            const Probe probe = ProbeAlone(input.substr(stoppedAt - length, length));
            if (probe.stopped && probe.consumed == length && probe.produced == 0) {
                return {stoppedAt - length, length};
            }
        }
        if (stoppedAt < input.size()) return {stoppedAt, 1};
        return {stoppedAt - 1, 1};
    }

  private:
    struct Probe {
        bool stopped;  // rejected as invalid
        bool cutOff;   // ends inside a character
        std::size_t consumed;
        std::size_t produced;
    };

    // `bytes` converted on their own by a fresh descriptor.
    Probe ProbeAlone(std::string_view bytes) {
        PooledIconv probe(m_toCode, m_fromCode);
        if (!probe.IsOpen()) return {true, false, 0, 0};
        char sink[64];
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* outPtr = sink;
        std::size_t outLeft = sizeof sink;
        const std::size_t result = iconv(probe.Get(), &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        const bool failed = result == static_cast<std::size_t>(-1);
        return {failed && error == EILSEQ, failed && error == EINVAL, bytes.size() - inLeft,
                static_cast<std::size_t>(outPtr - sink)};
    }

    // Output of one iconv call; a block of input that gives more is converted in several calls.
    static constexpr std::size_t kMaxScratch = 256 * 1024;

    void ReserveScratch(std::size_t size) {
        if (size <= m_scratchSize) return;
        m_scratch.reset(new char[size]);
        m_scratchSize = size;
    }

    std::string m_toCode;
    std::string m_fromCode;
    PooledIconv m_cd;
    std::unique_ptr<char[]> m_scratch;
    std::size_t m_scratchSize = 0;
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
