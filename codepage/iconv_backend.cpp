// SPDX-License-Identifier: MIT
// The code pages on glibc's iconv. iconv sees code points (its WCHAR_T, the form it converts
// through anyway) rather than UTF-8: this side reads and writes the UTF-8, faster than glibc's
// own step for it, and counts the characters on the way.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "backend.h"
#include "fate_table.h"
#include "iconv_pool.h"
#include "utf8.h"

namespace kalvex::codepage::detail {
namespace {

constexpr const char* kCodePoints = "WCHAR_T";
// Code points converted per iconv call.
constexpr std::size_t kUnits = 16 * 1024;

class IconvBackend : public Backend {
  public:
    IconvBackend(std::string toCode, std::string fromCode)
        : m_toCode(std::move(toCode)),
          m_fromCode(std::move(fromCode)),
          m_cd(m_toCode, m_fromCode) {}

    bool IsOpen() const { return m_cd.IsOpen(); }

    // Decoding: finds the invalid sequence where iconv stopped.
    InvalidSpan LocateInvalid(std::string_view input, std::size_t stoppedAt) override {
        // glibc's decoder for 949 steps over some invalid pairs (A2 E8) before it stops. Such a
        // sequence is just behind the stop: read, then rejected, with no output. A character
        // converted before the stop never looks like that.
        for (std::size_t length = 1; length <= 4 && length <= stoppedAt; ++length) {
            const Probe probe = ProbeAlone(input.substr(stoppedAt - length, length));
            if (probe.stopped && probe.consumed == length && probe.produced == 0) {
                return {stoppedAt - length, length};
            }
        }
        // Otherwise ever longer starts of the rest: the first one rejected outright is the faulty
        // sequence.
        const std::string_view rest = input.substr(stoppedAt);
        for (std::size_t length = 1; length <= 4 && length <= rest.size(); ++length) {
            const Probe probe = ProbeAlone(rest.substr(0, length));
            if (probe.stopped && probe.consumed == 0) return {stoppedAt, length};
            if (!probe.stopped && !probe.cutOff) break;
        }
        if (stoppedAt < input.size()) return {stoppedAt, 1};
        return {stoppedAt - 1, 1};
    }

  protected:
    struct Result {
        std::size_t consumed;  // bytes of input
        std::size_t produced;  // bytes of output
        StepStatus status;
    };

    // One iconv call (of a loop that empties the output as it fills).
    Result Call(const char* input, std::size_t size, char* output, std::size_t room) {
        char* in = const_cast<char*>(input);  // iconv's signature; it only reads
        std::size_t inLeft = size;
        char* out = output;
        std::size_t outLeft = room;
        const std::size_t result =
            iconv(m_cd.Get(), input ? &in : nullptr, &inLeft, &out, &outLeft);
        const int error = errno;
        StepStatus status = StepStatus::kDone;
        if (result == static_cast<std::size_t>(-1)) {
            status = error == E2BIG    ? StepStatus::kDone
                     : error == EINVAL ? StepStatus::kIncomplete
                                       : StepStatus::kInvalid;
        }
        return {size - inLeft, static_cast<std::size_t>(out - output), status};
    }

    char32_t* Units() { return m_units.get(); }

    char* Bytes(std::size_t size) {
        if (size > m_bytesSize) {
            m_bytes.reset(new char[size]);
            m_bytesSize = size;
        }
        return m_bytes.get();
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

    std::string m_toCode;
    std::string m_fromCode;
    PooledIconv m_cd;
    std::unique_ptr<char32_t[]> m_units{new char32_t[kUnits]};
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_bytesSize = 0;
};

// UTF-8 read here into code points, which iconv writes in the code page.
class IconvEncoder final : public IconvBackend {
  public:
    IconvEncoder(const std::string& codeName, FateTable& fates)
        : IconvBackend(codeName, kCodePoints), m_fates(fates) {}

    Step Convert(std::string_view input, std::string& out) override {
        std::size_t consumed = 0;
        std::size_t chars = 0;
        for (;;) {
            const char* at = input.data() + consumed;
            const Utf8Decoded decoded = DecodeUtf8(at, input.size() - consumed, Units(), kUnits);
            // A character that would not come back stops the conversion like one the code page
            // has no bytes for.
            const std::size_t keep = m_fates.FirstLost(Units(), decoded.chars);
            const std::size_t written = WriteUnits(keep, out);
            chars += written;
            if (written < decoded.chars) {
                // iconv stopped at a character the code page has no bytes for, or at a lost one.
                consumed += Utf8OffsetOfChar(at, decoded.consumed, written);
                return {consumed, StepStatus::kInvalid, chars};
            }
            consumed += decoded.consumed;
            switch (decoded.status) {
                case Utf8Status::kIncomplete:
                    return {consumed, StepStatus::kIncomplete, chars};
                case Utf8Status::kInvalid:
                    return {consumed, StepStatus::kInvalid, chars};
                case Utf8Status::kValid:
                    break;
            }
            if (consumed == input.size()) return {consumed, StepStatus::kDone, chars};
        }
    }

    std::size_t Flush(std::string& out) override {
        char* bytes = Bytes(64);
        const Result r = Call(nullptr, 0, bytes, 64);
        out.append(bytes, r.produced);
        return 0;
    }

  private:
    FateTable& m_fates;

    // The first `count` code points of Units(); how many iconv took.
    std::size_t WriteUnits(std::size_t count, std::string& out) {
        // A code point becomes at most 4 bytes (GB18030); the loop takes any more.
        const std::size_t room = 4 * count + 16;
        char* bytes = Bytes(room);
        const char* in = reinterpret_cast<const char*>(Units());
        std::size_t left = count * sizeof(char32_t);
        for (;;) {
            const Result r = Call(in, left, bytes, room);
            out.append(bytes, r.produced);
            in += r.consumed;
            left -= r.consumed;
            if (r.status != StepStatus::kDone || left == 0) break;
        }
        return count - left / sizeof(char32_t);
    }
};

// iconv reads the code page into code points, written here as UTF-8.
class IconvDecoder final : public IconvBackend {
  public:
    explicit IconvDecoder(const std::string& codeName) : IconvBackend(kCodePoints, codeName) {}

    Step Convert(std::string_view input, std::string& out) override {
        std::size_t consumed = 0;
        std::size_t chars = 0;
        for (;;) {
            const Result r = Call(input.data() + consumed, input.size() - consumed,
                                  reinterpret_cast<char*>(Units()), kUnits * sizeof(char32_t));
            consumed += r.consumed;
            chars += Append(r.produced / sizeof(char32_t), out);
            if (r.status != StepStatus::kDone) return {consumed, r.status, chars};
            if (consumed == input.size()) return {consumed, StepStatus::kDone, chars};
        }
    }

    std::size_t Flush(std::string& out) override {
        const Result r =
            Call(nullptr, 0, reinterpret_cast<char*>(Units()), kUnits * sizeof(char32_t));
        return Append(r.produced / sizeof(char32_t), out);
    }

  private:
    std::size_t Append(std::size_t count, std::string& out) {
        char* bytes = Bytes(4 * kUnits);
        out.append(bytes, EncodeUtf8(Units(), count, bytes));
        return count;
    }
};

}  // namespace

std::unique_ptr<Backend> MakeIconvBackend(const std::string& codeName, Direction direction,
                                          FateTable* fates) {
    std::unique_ptr<IconvBackend> backend;
    if (direction == Direction::kEncode) {
        backend = std::make_unique<IconvEncoder>(codeName, *fates);
    } else {
        backend = std::make_unique<IconvDecoder>(codeName);
    }
    if (!backend->IsOpen()) return nullptr;
    return backend;
}

}  // namespace kalvex::codepage::detail
