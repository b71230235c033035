// SPDX-License-Identifier: MIT
#include "codepage/round_trip.h"

#include <iconv.h>

#include <array>
#include <string>

#include "backend.h"
#include "canonical_equivalence.h"
#include "code_page_table.h"
#include "fate_table.h"
#include "iconv_pool.h"
#include "utf8.h"

namespace kalvex::codepage {
namespace {

// Sends a character through iconv into a code page and back, and sorts the outcome into a Fate:
// kept when what returns is canonically equivalent, lost when the bytes are written but read back
// as something else or not at all. RoundTripOf does this for a single query and also gives the
// bytes. IsLost asks a FateTable instead, one per code page, which runs the same trip once it has
// to learn a character and remembers only the fate. UTF-8 bypasses iconv, since it holds every
// code point. Code points go to iconv as raw char32_t memory under this name, so wchar_t has to be
// 32 bits wide and hold Unicode values.
constexpr const char* kCodePoints = "WCHAR_T";

bool IsCodePoint(char32_t c) { return c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF); }

// Runs all of `input` through `cd` and then flushes it (a decoder may hold back a letter for an
// accent that could follow). False when the converter rejects the input.
bool ConvertAll(iconv_t cd, std::string_view input, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // from the initial state, whatever came before
    char buffer[64];
    char* in = const_cast<char*>(input.data());  // iconv's signature; it only reads
    std::size_t inLeft = input.size();
    for (bool flushing = false;;) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(cd, flushing ? nullptr : &in, &inLeft, &to, &room);
        out.append(buffer, std::size_t(to - buffer));
        // E2BIG only means the 64-byte buffer filled up: its content is already appended and `in`
        // has moved on, so the loop goes round again. Another error, a cut-off character included,
        // ends the run with partial output left in `out`, which the callers clear.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) return true;
            // The flush is a pass of its own with a null input, made once the input is used up.
            flushing = inLeft == 0;
        }
    }
}

std::string Utf8Of(std::u32string_view text) {
    // A code point takes at most 4 bytes, so the buffer cannot overflow; the resize then trims it
    // to what was written.
    std::string out(4 * text.size(), '\0');
    out.resize(detail::EncodeUtf8(text.data(), text.size(), out.data()));
    return out;
}

// The character through a pair of converters for a code page other than UTF-8.
RoundTrip RoundTripThrough(iconv_t encoder, iconv_t decoder, char32_t c) {
    RoundTrip trip;
    if (!IsCodePoint(c)) return trip;
    if (!ConvertAll(encoder, std::string_view(reinterpret_cast<const char*>(&c), sizeof c),
                    trip.bytes)) {
        trip.bytes.clear();
        return trip;
    }
    std::string units;
    if (!ConvertAll(decoder, trip.bytes, units)) {
        // Bytes the code page writes but does not read: nothing comes back.
        units.clear();
    }
    const std::u32string_view back(reinterpret_cast<const char32_t*>(units.data()),
                                   units.size() / sizeof(char32_t));
    // Equivalence rather than equality: é that comes back as e followed by U+0301 is still kept.
    if (detail::CanonicallyEquivalent(std::u32string_view(&c, 1), back)) {
        trip.fate = Fate::kKept;
    } else {
        trip.fate = Fate::kLost;
        trip.readBack = Utf8Of(back);
    }
    return trip;
}

}  // namespace

RoundTrip RoundTripOf(char32_t c, const Encoding& encoding) {
    if (encoding.codePage == kUtf8CodePage) {
        if (!IsCodePoint(c)) return {};
        return {Fate::kKept, Utf8Of(std::u32string_view(&c, 1)), {}};
    }
    const std::string name = detail::IconvName(encoding);
    detail::PooledIconv encoder(name, kCodePoints);
    detail::PooledIconv decoder(kCodePoints, name);
    if (!encoder.IsOpen() || !decoder.IsOpen()) return {};
    return RoundTripThrough(encoder.Get(), decoder.Get(), c);
}

bool IsLost(char32_t c, const Encoding& encoding) {
    // False for an unmappable character too: lost means that bytes were written but do not read
    // back.
    return detail::FateTableFor(encoding).Of(c) == Fate::kLost;
}

namespace detail {

FateTable::FateTable(const Encoding& encoding)
    : m_encoding(encoding),
      m_basic(new std::atomic<std::uint8_t>[kBasicPlane]),
      m_mayBeLost(new std::atomic<std::uint64_t>[kBasicPlane / 64]) {
    for (char32_t c = 0; c < kBasicPlane; ++c) {
        m_basic[c].store(kUnknown, std::memory_order_relaxed);
    }
    for (char32_t i = 0; i < kBasicPlane / 64; ++i) {
        // A set bit means "may be lost", so all start set and Learn clears those it disproves.
        m_mayBeLost[i].store(~std::uint64_t{0}, std::memory_order_relaxed);
    }
}

Fate FateTable::Learn(char32_t c) {
    // Guards the two converters and m_astral. Two threads may still learn the same basic-plane
    // character one after the other, which stores the same fate twice.
    const std::lock_guard lock(m_mutex);
    if (c >= kBasicPlane) {
        if (const auto found = m_astral.find(c); found != m_astral.end()) return found->second;
    }
    Fate fate = Fate::kKept;
    if (m_encoding.codePage != kUtf8CodePage) {
        // Kept open: a text of many distinct characters learns each one once.
        if (!m_encoder.IsOpen()) {
            const std::string name = IconvName(m_encoding);
            m_encoder.Open(name, kCodePoints);
            m_decoder.Open(kCodePoints, name);
        }
        // A code page iconv cannot open makes its characters unmappable instead of failing the
        // call.
        fate = m_encoder.IsOpen() && m_decoder.IsOpen()
                   ? RoundTripThrough(m_encoder.Get(), m_decoder.Get(), c).fate
                   : Fate::kUnmappable;
    } else if (!IsCodePoint(c)) {
        fate = Fate::kUnmappable;
    }
    if (c < kBasicPlane) {
        m_basic[c].store(static_cast<std::uint8_t>(fate), std::memory_order_relaxed);
        if (fate != Fate::kLost) {
            // One bit per character, 64 to a word: U+20AC is 8364, so word 130, bit 44.
            m_mayBeLost[c / 64].fetch_and(~(std::uint64_t{1} << (c % 64)),
                                          std::memory_order_relaxed);
        }
    } else {
        m_astral.emplace(c, fate);
    }
    return fate;
}

FateTable& FateTableFor(const Encoding& encoding) {
    static std::mutex mutex;
    static std::array<std::unique_ptr<FateTable>, kCodePageCount> tables;
    const std::lock_guard lock(mutex);
    std::unique_ptr<FateTable>& table = tables[RowIndex(encoding)];
    if (!table) table = std::make_unique<FateTable>(encoding);
    // The reference outlives the lock because a table, once made, is never replaced or removed
    // while the program runs.
    return *table;
}

}  // namespace detail
}  // namespace kalvex::codepage
