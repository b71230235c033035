// SPDX-License-Identifier: MIT
#include "backend.h"

#include <string>

#include "code_page_table.h"
#include "fate_table.h"
#include "utf8.h"

namespace kalvex::codepage::detail {
namespace {

// UTF-8 to UTF-8 either way: a check and a copy, with no converter in between.
class Utf8Backend final : public Backend {
  public:
    Step Convert(std::string_view input, std::string& out) override {
        const Utf8Scan scan = ScanUtf8(input.data(), input.size());
        out.append(input.data(), scan.validLength);
        const std::size_t chars = CountUtf8Chars(input.data(), scan.validLength);
        switch (scan.status) {
            case Utf8Status::kValid:
                return {scan.validLength, StepStatus::kDone, chars};
            case Utf8Status::kIncomplete:
                return {scan.validLength, StepStatus::kIncomplete, chars};
            case Utf8Status::kInvalid:
                break;
        }
        return {scan.validLength, StepStatus::kInvalid, chars};
    }

    std::size_t Flush(std::string&) override { return 0; }

    InvalidSpan LocateInvalid(std::string_view input, std::size_t stoppedAt) override {
        return {stoppedAt,
                ReadUtf8Sequence(input.data() + stoppedAt, input.size() - stoppedAt).length};
    }
};

}  // namespace

// The names are in the table of code pages: CP936 is GBK with the euro sign at 0x80, CP949 is the
// Unified Hangul Code, CP950 has Microsoft's Big5 additions, CP932 is the Windows form of
// Shift_JIS (0x5C is the backslash, with the NEC and IBM extensions).
std::string IconvName(const Encoding& encoding) { return std::string(RowOf(encoding).iconvName); }

std::unique_ptr<Backend> MakeBackend(const Encoding& encoding, Direction direction) {
    if (encoding.codePage == kUtf8CodePage) return std::make_unique<Utf8Backend>();
    return MakeIconvBackend(IconvName(encoding), direction,
                            direction == Direction::kEncode ? &FateTableFor(encoding) : nullptr);
}

}  // namespace kalvex::codepage::detail
