// SPDX-License-Identifier: MIT
#include "codepage/detect.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "code_page_table.h"
#include "codepage/stream_converter.h"
#include "codepage/text_conversion.h"
#include "plausibility.h"
#include "statistical_detector.h"
#include "utf8.h"

namespace kalvex::codepage {
namespace {

// The start of the text that is scored: past a few thousand characters the scores only grow
// apart, and a long text must not cost a long wait.
constexpr std::size_t kSampleSize = 16 * 1024;
// The statistical detector reads every letter, ASCII ones too, against the pairs of letters of
// each language: its vote grows with the text up to this many bytes...
constexpr std::size_t kStatisticsFrom = 40;
// ...where it is worth this much, in the plausibility's units (nats): where its answer reads
// about as well as the likeliest, it is taken.
constexpr double kStatisticsVote = 10;
// The reader's own code page, over any other.
constexpr double kReaderPrior = 3;
// Valid UTF-8 of this many characters or more is read as UTF-8 whatever else reads it.
constexpr std::size_t kUtf8Always = 3;
// A reading of this many characters beyond ASCII or more that scores below this many nats a
// character on average is no text: on real translated texts the lowest average is about -8, on
// random bytes the highest 99 in 100 stay below -8.8.
constexpr std::size_t kNoTextFrom = 8;
constexpr double kNoTextScore = -9;
constexpr double kNoTextScoreOfSigns = -7;
// Each character beyond ASCII that forms valid UTF-8 makes UTF-8 likelier than chance.
constexpr double kUtf8Bonus = 1;

bool IsSingleByte(const Encoding& encoding) {
    return detail::RowOf(encoding).width == detail::Width::kSingleByte;
}

// Every code page but UTF-8 (weighed on its own), likeliest first: where the evidence is even,
// the first wins, GBK before all.
std::vector<const detail::CodePageRow*> CandidateRows() {
    std::vector<const detail::CodePageRow*> rows;
    for (const detail::CodePageRow& row : detail::kCodePages) {
        if (row.encoding.codePage != kUtf8CodePage) rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto* a, const auto* b) { return a->prior > b->prior; });
    return rows;
}

// The bytes 0x80..0xFF that a single-byte code page does not read, asked once.
const std::bitset<128>& UnreadBytes(const Encoding& encoding) {
    static std::mutex mutex;
    static std::array<std::optional<std::bitset<128>>, detail::kCodePageCount> tables;
    const std::lock_guard lock(mutex);
    std::optional<std::bitset<128>>& table = tables[detail::RowIndex(encoding)];
    if (!table) {
        table.emplace();
        for (int b = 0x80; b < 0x100; ++b) {
            if (Decode(std::string(1, char(b)), encoding).error) table->set(std::size_t(b - 0x80));
        }
    }
    return *table;
}

// Whether valid UTF-8 of kUtf8Always characters or more reads as text: no C1 control, no
// private use character, no combining mark but on a letter.
bool ReadsAsText(std::u32string_view text) {
    if (text.size() < kUtf8Always) return false;
    char32_t previous = U' ';
    for (const char32_t c : text) {
        if ((c >= 0x80 && c < 0xA0) || (c >= 0xE000 && c < 0xF900)) return false;
        const bool combining = c >= 0x300 && c < 0x370;
        const bool afterLetter =
            previous >= 0xC0 || (previous < 0x80 && std::isalpha(static_cast<int>(previous)));
        if (combining && !afterLetter) return false;
        previous = c;
    }
    return true;
}

// A sign beyond ASCII that real texts seldom hold: not the quotation marks, dashes, ellipsis,
// no-break space and middle dot that they do.
bool IsSign(char32_t c) {
    if (c == 0xA0 || c == 0xAB || c == 0xB7 || c == 0xBB) return false;
    if ((c >= 0x2010 && c <= 0x201F) || c == 0x2026) return false;
    return (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c < 0x2150);
}

// Whether a reading is no text at all: bytes that are no one's text (those that wrong keys
// decrypt to) read in a code page that reads every byte. Real texts of this many characters
// beyond ASCII score above the floor; random bytes below it.
bool IsNoText(std::u32string_view text, double plausibility) {
    std::size_t beyondAscii = 0;
    std::size_t signs = 0;
    for (const char32_t c : text) {
        beyondAscii += c >= 0x80;
        signs += IsSign(c);
    }
    if (beyondAscii < kNoTextFrom) return false;
    // A reading that is signs as much as letters (‚ † « ¨ ÷ between Arabic letters) is no text
    // at a higher score: real texts beyond ASCII are letters but for a few in a hundred.
    const double floor = signs * 4 > beyondAscii ? kNoTextScoreOfSigns : kNoTextScore;
    return plausibility < floor * double(beyondAscii);
}

std::u32string CodePoints(std::string_view utf8) {
    std::u32string out(utf8.size(), U'\0');
    const detail::Utf8Decoded decoded =
        detail::DecodeUtf8(utf8.data(), utf8.size(), out.data(), out.size());
    out.resize(decoded.chars);
    return out;
}

}  // namespace

namespace detail {

class Detection {
  public:
    // `readAsFed`: multi-byte candidates read every piece as it is fed, since the bytes will not
    // be seen again; otherwise the caller holds them and only the likeliest are read.
    Detection(const Encoding& readerEncoding, bool readAsFed) : m_reader(readerEncoding) {
        static const std::vector<const detail::CodePageRow*> rows = CandidateRows();
        for (const detail::CodePageRow* row : rows) AddCandidate(*row, readAsFed);
        if (readAsFed) m_utf8.emplace(Utf8Encoding());
    }

    void Feed(std::string_view bytes) {
        if (m_sample.size() < kSampleSize) {
            m_sample.append(bytes.substr(0, kSampleSize - m_sample.size()));
        }
        for (const char b : bytes) m_seen[static_cast<unsigned char>(b)] = 1;
        FeedDecoder(m_utf8, bytes);
        for (Entry& entry : m_entries) FeedDecoder(entry.decoder, bytes);
    }

    // The bytes were fed as they came.
    std::optional<Encoding> Finish() {
        for (Entry* entry : Ranked(FinishDecoder(m_utf8))) {
            if (entry == nullptr) return Utf8Encoding();
            if (!entry->decoder || FinishDecoder(entry->decoder)) return entry->encoding;
        }
        return std::nullopt;
    }

    // All of the bytes, fed at once and still held.
    std::optional<DetectedText> Finish(std::string_view bytes) {
        for (Entry* entry : Ranked(IsValidUtf8(bytes))) {
            if (entry == nullptr) return DetectedText{Utf8Encoding(), std::string(bytes)};
            DecodeResult read = Decode(bytes, entry->encoding);
            if (!read.error) return DetectedText{entry->encoding, std::move(read.text)};
        }
        return std::nullopt;
    }

  private:
    struct Entry {
        Encoding encoding;
        double prior;
        std::optional<Decoder> decoder;  // multi-byte code pages read as fed, until one fails
        double score = 0;
    };

    void AddCandidate(const detail::CodePageRow& row, bool readAsFed) {
        Entry entry{row.encoding, row.prior, std::nullopt};
        if (readAsFed && !IsSingleByte(row.encoding)) entry.decoder.emplace(row.encoding);
        m_entries.push_back(std::move(entry));
    }

    void FeedDecoder(std::optional<Decoder>& decoder, std::string_view bytes) {
        if (!decoder || decoder->Error()) return;
        m_scratch.clear();
        decoder->Feed(bytes, m_scratch);
    }

    bool FinishDecoder(std::optional<Decoder>& decoder) {
        if (!decoder || decoder->Error()) return false;
        m_scratch.clear();
        return decoder->Finish(m_scratch);
    }

    // Whether what is known so far rules the candidate out: a byte it does not read, or a
    // sequence it rejects before the end of the sample.
    bool RuledOut(const Entry& entry, const DecodeResult& sample) const {
        if (entry.decoder && entry.decoder->Error()) return true;
        if (sample.error && !sample.error->incomplete) return true;
        if (!IsSingleByte(entry.encoding)) return false;
        const std::bitset<128>& unread = UnreadBytes(entry.encoding);
        for (std::size_t b = 0; b < 128; ++b) {
            if (unread[b] && m_seen[b + 0x80]) return true;
        }
        return false;
    }

    // The candidates in the order to try them, likeliest first; null stands for UTF-8.
    std::vector<Entry*> Ranked(bool utf8) {
        bool high = false;
        for (std::size_t b = 0x80; b < 0x100; ++b) high = high || m_seen[b];
        if (!high) return {nullptr};
        const int vote = StatisticalGuess(m_sample).value_or(0);
        const double weight =
            kStatisticsVote * std::min(1.0, double(m_sample.size()) / double(kStatisticsFrom));
        const auto voted = [&](int codePage) { return vote == codePage ? weight : 0; };
        // Valid UTF-8 of a few characters is UTF-8: no code page's text is valid UTF-8 that long
        // but by rare chance, and then it reads as no text (GBK's 同 after a space is UTF-8's
        // accent U+036C on nothing).
        const std::u32string asUtf8 = utf8 ? CodePoints(m_sample) : std::u32string();
        if (utf8 && ReadsAsText(asUtf8)) return {nullptr};
        // Shorter valid UTF-8 is outweighed only by the reader's own code page.
        const bool readerOnly = utf8 && asUtf8.size() < kUtf8Always;
        std::vector<Entry*> ranked;
        for (Entry& entry : m_entries) {
            if (readerOnly && !(entry.encoding == m_reader)) continue;
            const DecodeResult sample = Decode(m_sample, entry.encoding);
            if (RuledOut(entry, sample)) continue;
            const std::u32string text = CodePoints(sample.text);
            const double plausibility = Plausibility(text, entry.encoding.codePage);
            if (IsNoText(text, plausibility)) continue;
            entry.score = entry.prior + plausibility + voted(entry.encoding.codePage) +
                          (entry.encoding == m_reader ? kReaderPrior : 0);
            ranked.push_back(&entry);
        }
        // Stable: on even scores the earlier candidate, GBK before all, comes first.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Entry* a, const Entry* b) { return a->score > b->score; });
        if (utf8) {
            std::size_t multiByte = 0;
            for (const char32_t c : asUtf8) multiByte += c >= 0x80;
            const double score = Plausibility(asUtf8, kUtf8CodePage) +
                                 kUtf8Bonus * double(multiByte) +
                                 // uchardet names any valid UTF-8 so: no evidence when the
                                 // UTF-8 reads as no text.
                                 (readerOnly ? voted(kUtf8CodePage) : 0);
            if (ranked.empty() || ranked.front()->score <= score) ranked.clear();
            ranked.push_back(nullptr);
        }
        return ranked;
    }

    Encoding m_reader;
    std::vector<Entry> m_entries;
    std::optional<Decoder> m_utf8;
    std::string m_sample;
    std::array<std::uint8_t, 256> m_seen{};  // the byte values fed
    std::string m_scratch;
};

}  // namespace detail

EncodingDetector::EncodingDetector(const Encoding& readerEncoding)
    : m_impl(std::make_unique<detail::Detection>(readerEncoding, true)) {}
EncodingDetector::EncodingDetector(EncodingDetector&&) noexcept = default;
EncodingDetector& EncodingDetector::operator=(EncodingDetector&&) noexcept = default;
EncodingDetector::~EncodingDetector() = default;

void EncodingDetector::Feed(std::string_view bytes) { m_impl->Feed(bytes); }

std::optional<Encoding> EncodingDetector::Finish() { return m_impl->Finish(); }

std::optional<DetectedText> ReadDetected(std::string_view bytes, const Encoding& readerEncoding) {
    detail::Detection detector(readerEncoding, false);
    detector.Feed(bytes);
    return detector.Finish(bytes);
}

std::optional<Encoding> DetectEncoding(std::string_view bytes, const Encoding& readerEncoding) {
    std::optional<DetectedText> read = ReadDetected(bytes, readerEncoding);
    if (!read) return std::nullopt;
    return read->encoding;
}

std::optional<Encoding> EncodingForDetectorName(std::string_view charset) {
    const std::optional<int> codePage = detail::CodePageOfDetectorName(charset);
    if (!codePage) return std::nullopt;
    return EncodingForCodePage(*codePage);
}

}  // namespace kalvex::codepage
