// SPDX-License-Identifier: MIT
#include "stream.h"

#include <algorithm>
#include <cstring>

#include "codepage/round_trip.h"
#include "utf8.h"

namespace kalvex::codepage::detail {
namespace {

// Input handed to the backend at a time: large enough that the per-call cost vanishes, small
// enough that counting characters afterwards finds the bytes still in cache.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

Stream::Stream(const Encoding& encoding, Direction direction)
    : m_encoding(encoding), m_direction(direction), m_backend(MakeBackend(encoding, direction)) {
    if (!m_backend) {
        m_error = ConversionError();
        m_error->kind = ErrorKind::kUnavailable;
    }
}

Step Stream::Run(std::string_view input, std::string& out) {
    const Step step = m_backend->Convert(input, out);
    m_chars += step.chars;
    m_offset += step.consumed;
    if (step.status == StepStatus::kInvalid) ReportAt(input, step.consumed, out, false);
    return step;
}

void Stream::ReportAt(std::string_view input, std::size_t at, std::string& out, bool incomplete) {
    ConversionError error;
    error.byteOffset = m_offset;
    const std::string_view rest = input.substr(at);
    if (m_direction == Direction::kDecode) {
        error.kind = ErrorKind::kInvalidBytes;
        error.incomplete = incomplete;
        // A letter held back for a following accent comes before the error.
        m_chars += m_backend->Flush(out);
        if (incomplete) {
            error.bytes = rest;
        } else {
            const InvalidSpan span = m_backend->LocateInvalid(input, at);
            error.byteOffset -= at - span.start;
            error.bytes = input.substr(span.start, span.length);
        }
    } else {
        // Read here rather than taken from the converter, which may hold back a start that can
        // no longer become a valid character (a surrogate's) as merely cut off.
        const Utf8Sequence seq = ReadUtf8Sequence(rest.data(), rest.size());
        error.bytes = rest.substr(0, seq.length);
        error.incomplete = seq.status == Utf8Status::kIncomplete;
        if (seq.status == Utf8Status::kValid) {
            error.kind = ErrorKind::kUnmappable;
            error.character = seq.codePoint;
            if (IsLost(seq.codePoint, m_encoding)) {
                error.kind = ErrorKind::kLost;
                error.readBack = RoundTripOf(seq.codePoint, m_encoding).readBack;
            }
        } else {
            error.kind = ErrorKind::kInvalidUtf8;
        }
    }
    error.charIndex = m_chars;
    m_error = std::move(error);
}

bool Stream::Feed(std::string_view input, std::string& out) {
    if (m_error) return false;
    if (m_carryLength > 0) {
        // Finish the held-back character with the start of this piece.
        char joined[2 * kMaxCarry];
        const std::size_t take = std::min(input.size(), kMaxCarry);
        std::memcpy(joined, m_carry, m_carryLength);
        std::memcpy(joined + m_carryLength, input.data(), take);
        const std::size_t held = m_carryLength;
        m_carryLength = 0;
        const Step step = Run(std::string_view(joined, held + take), out);
        if (m_error) return false;
        if (step.consumed < held) {
            // Still cut off: only possible when this piece is too short to finish it.
            if (take < input.size()) {
                ReportAt(std::string_view(joined, held + take), step.consumed, out, false);
                return false;
            }
            m_carryLength = held + take - step.consumed;
            std::memcpy(m_carry, joined + step.consumed, m_carryLength);
            return true;
        }
        input.remove_prefix(step.consumed - held);
    }
    FeedBlocks(input, out);
    return !m_error;
}

void Stream::FeedBlocks(std::string_view input, std::string& out) {
    while (!input.empty()) {
        const std::string_view block = input.substr(0, kBlockSize);
        const Step step = Run(block, out);
        if (m_error) return;
        input.remove_prefix(step.consumed);
        // A block that ends inside a character: the next block starts with it, unless nothing
        // follows, in which case it is held back for the next piece.
        if (step.status == StepStatus::kIncomplete &&
            input.size() == block.size() - step.consumed) {
            break;
        }
    }
    if (!input.empty()) {
        if (input.size() > kMaxCarry) {
            ReportAt(input, 0, out, false);
            return;
        }
        std::memcpy(m_carry, input.data(), input.size());
        m_carryLength = input.size();
    }
}

bool Stream::Finish(std::string& out) {
    if (m_error) return false;
    if (m_carryLength > 0) {
        const std::string_view rest(m_carry, m_carryLength);
        m_carryLength = 0;
        ReportAt(rest, 0, out, true);
        return false;
    }
    m_chars += m_backend->Flush(out);
    return true;
}

void Stream::SkipError() {
    if (!m_error || m_error->kind == ErrorKind::kUnavailable) return;
    m_offset = m_error->byteOffset;
    m_chars = m_error->charIndex;
    SkipInput(m_error->bytes.size());
    m_error.reset();
}

void Stream::SkipInput(std::size_t length) {
    m_offset += length;
    m_chars += 1;
}

}  // namespace kalvex::codepage::detail
