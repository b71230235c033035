// SPDX-License-Identifier: MIT
#include "line_front.h"

#include <limits>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"

namespace kalvex::cli {

namespace {

// The magnitude of INT64_MIN, one more than INT64_MAX.
constexpr std::uint64_t kMaxMagnitude =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The magnitude 2^63 is in range just with a minus sign: "-9223372036854775808" reads, while the
// same digits without the sign fail.
bool LineFrontReader::FinishNumber() {
    if (m_tooBig || (!m_negative && m_magnitude == kMaxMagnitude)) {
        m_phase = Phase::kFailed;
        return false;
    }
    // Negating in unsigned arithmetic avoids signed overflow: for 2^63, 0 - m_magnitude wraps to
    // 2^63 again, which converts to INT64_MIN.
    m_keys[m_keysRead++] = m_negative ? static_cast<std::int64_t>(0 - m_magnitude)
                                      : static_cast<std::int64_t>(m_magnitude);
    m_phase = m_keysRead == 2 ? Phase::kTokenSpace : Phase::kSpace;
    // Cleared so that K2 does not inherit the sign or digits of K1.
    m_negative = false;
    m_tooBig = false;
    m_magnitude = 0;
    return true;
}

// Progress lives in the members, so a piece may break off inside a number. A step that changes the
// phase without advancing i has the same byte looked at again under the new phase.
std::size_t LineFrontReader::Take(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size()) {
        const char c = piece[i];
        switch (m_phase) {
            case Phase::kSpace:
            case Phase::kTokenSpace:
                if (IsScanSpace(c)) {
                    ++i;
                } else if (m_phase == Phase::kTokenSpace) {
                    m_phase = Phase::kToken;
                } else if (c == '+' || c == '-') {
                    m_negative = c == '-';
                    m_phase = Phase::kSign;
                    ++i;
                } else {
                    m_phase = IsDigit(c) ? Phase::kDigits : Phase::kFailed;
                }
                break;
            case Phase::kSign:
                // A sign needs a digit right after it: "- 5" fails.
                m_phase = IsDigit(c) ? Phase::kDigits : Phase::kFailed;
                break;
            case Phase::kDigits:
                if (!IsDigit(c)) {
                    FinishNumber();  // the byte that ended it belongs to what follows
                    break;
                }
                // Tested before multiplying: after 922337203685477580 a digit 8 still fits, as
                // (2^63 - 8) / 10 equals that number, but 9 lowers the limit by one and sets
                // m_tooBig.
                if (const auto digit = static_cast<std::uint64_t>(c - '0');
                    m_magnitude > (kMaxMagnitude - digit) / 10) {
                    m_tooBig = true;
                } else {
                    m_magnitude = m_magnitude * 10 + digit;
                }
                ++i;
                break;
            case Phase::kToken:
            case Phase::kFailed:
                return i;
        }
    }
    return i;
}

void LineFrontReader::End() {
    // Input may stop right after a digit, with no further byte to make Take finish the number.
    if (m_phase == Phase::kDigits) {
        FinishNumber();
    } else if (m_phase == Phase::kSpace || m_phase == Phase::kSign) {
        m_phase = Phase::kFailed;
    }
}

std::size_t TokenEnd(std::string_view text) { return FirstScanSpaceAt(BestSimdLevel(), text); }

}  // namespace kalvex::cli
