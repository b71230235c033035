// SPDX-License-Identifier: MIT
// How often "auto" reads real translated texts right (scripts/build-detect-eval.py builds the
// set): each string written in its language's code page, read under an English, a Chinese and
// the language's own locale, beside uchardet alone on the same bytes; and each string written in
// UTF-8, which must never be read as anything else from three characters on. A string is read
// right when its reading gives back exactly the text. Prints a Markdown table by code page, with
// the four length buckets in each cell, then whether the targets are met.
// Usage: kalvex_detect_eval_bench EVAL.tsv [tune|measure]      (default: measure)
#include <uchardet/uchardet.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "codepage/detect.h"
#include "codepage/encoding.h"
#include "codepage/text_conversion.h"
#include "uchardet_alone.h"

namespace kalvex::codepage {
namespace {

// Scores the detector on a prepared set of strings by code page, reader and length bucket, and
// holds the scores against targets. ReadSet keeps the strings of one half of the set; main encodes
// each, detects it under three locales and with uchardet alone, and adds the verdicts to a grid of
// tallies for its code page. Longer strings are also tried as UTF-8. Then main prints the grid,
// collects the cells that miss their target and derives the exit status: 0 when all is met, 1 when
// not, 2 for wrong usage or an empty half.
constexpr std::array<const char*, 4> kBuckets = {"very short", "short", "medium", "long"};
// What each bucket must reach under every locale: at least uchardet's, and at least this.
constexpr std::array<int, 4> kTargetPercent = {70, 90, 97, 97};

// The values index kReaderNames, Cells and the reads array in main, so all must keep this order.
// kUchardet has to stay last before kReaders: the target loop stops at it to cover just the three
// locales.
enum Reader { kEnglish, kChinese, kOwn, kUchardet, kReaders };
constexpr std::array<const char*, kReaders> kReaderNames = {"en_US", "zh_CN", "own locale",
                                                            "uchardet alone"};

// bucket is an index from 0 to 3 into kBuckets and kTargetPercent. It comes from the file's own
// label and is not counted from the text.
struct Sample {
    std::string language;
    Encoding encoding;
    int bucket;
    std::string text;
};

// A line holds the half, language, encoding, bucket name and text, separated by tabs. Lines of the
// other half, and lines with too few fields or an unknown encoding or bucket, are skipped without
// a message.
std::vector<Sample> ReadSet(const char* path, const std::string& half) {
    std::vector<Sample> samples;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        // Only four fields are split off, so the text may hold tabs itself; afterwards `at` is its
        // first byte.
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = line.find('\t', at);
            if (tab == std::string::npos) break;
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (fields.size() != 4 || fields[0] != half) continue;
        const std::optional<Encoding> encoding = FindEncoding(fields[2]);
        // Ends at 4 when the name matches none of the buckets, which the check below rejects.
        int bucket = 0;
        while (bucket < 4 && fields[3] != kBuckets[std::size_t(bucket)]) ++bucket;
        if (!encoding || bucket == 4) continue;
        samples.push_back({fields[1], *encoding, bucket, line.substr(at)});
    }
    return samples;
}

// Judged by the decoded text and not by the encoding's name, so another encoding that gives the
// same text is right. No answer is a misread.
bool ReadsRight(std::string_view bytes, const std::string& text,
                const std::optional<Encoding>& as) {
    if (!as) return false;
    const DecodeResult read = Decode(bytes, *as);
    return !read.error && read.text == text;
}

struct Tally {
    int right = 0;
    int total = 0;
    // Rounds down, so 199 of 200 gives 99 and only a perfect score gives 100. An empty tally gives
    // 100 instead of dividing by zero.
    int Percent() const { return total == 0 ? 100 : (100 * right) / total; }
};

using Cells = std::array<std::array<Tally, 4>, kReaders>;

// Joins the buckets from shortest to longest, with a dash for an empty one, as in "71 / 93 / - /
// 98 %".
std::string Cell(const std::array<Tally, 4>& buckets) {
    std::string out;
    for (const Tally& t : buckets) {
        if (!out.empty()) out += " / ";
        out += t.total == 0 ? "-" : std::to_string(t.Percent());
    }
    return out + " %";
}

// Counts the bytes that start a UTF-8 character, so "né" gives 2 for its 3 bytes.
std::size_t Characters(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace
}  // namespace kalvex::codepage

int main(int argc, char** argv) {
    using namespace kalvex::codepage;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s EVAL.tsv [tune|measure]\n", argv[0]);
        return 2;
    }
    const std::string half = argc == 3 ? argv[2] : "measure";
    const std::vector<Sample> samples = ReadSet(argv[1], half);
    // A misspelt half ends here too, since it matches no line.
    if (samples.empty()) {
        std::fprintf(stderr, "%s: no strings of the %s half\n", argv[1], half.c_str());
        return 2;
    }
    const bool verbose = std::getenv("KALVEX_DETECT_VERBOSE") != nullptr;
    const Encoding english = EncodingForLocale("en_US.UTF-8");
    const Encoding chinese = EncodingForLocale("zh_CN.UTF-8");
    std::map<int, Cells> byCodePage;
    std::map<int, std::map<std::string, int>> counts;  // strings per code page and language
    int utf8Total = 0;
    int utf8Misread = 0;
    for (const Sample& s : samples) {
        const std::string bytes = Encode(s.text, s.encoding).bytes;
        // The first string of a code page creates its grid with all tallies at zero.
        Cells& cells = byCodePage[s.encoding.codePage];
        ++counts[s.encoding.codePage][s.language];
        // The set's language field serves as the locale name.
        const Encoding own = EncodingForLocale(s.language);
        const std::array<std::optional<Encoding>, kReaders> reads = {
            DetectEncoding(bytes, english), DetectEncoding(bytes, chinese),
            DetectEncoding(bytes, own), UchardetAlone(bytes)};
        for (int r = 0; r < kReaders; ++r) {
            const bool right = ReadsRight(bytes, s.text, reads[std::size_t(r)]);
            Tally& t = cells[std::size_t(r)][std::size_t(s.bucket)];
            t.right += right;
            ++t.total;
            if (verbose && !right && r != kUchardet) {
                std::fprintf(
                    stderr, "%s %s under %s: %s\n", s.language.c_str(), s.text.c_str(),
                    kReaderNames[std::size_t(r)],
                    reads[std::size_t(r)] ? std::string(reads[std::size_t(r)]->name).c_str() : "-");
            }
        }
        // The text is UTF-8 already, so it goes to the detector as it is. Each string adds three
        // to the total, one for each locale.
        if (Characters(s.text) >= 3) {
            for (const Encoding& reader : {english, chinese, own}) {
                ++utf8Total;
                const std::optional<Encoding> read = DetectEncoding(s.text, reader);
                // Stricter than ReadsRight: the answer must be UTF-8 itself, even if another
                // encoding would give the same text.
                if (!read || !(*read == Utf8Encoding())) {
                    ++utf8Misread;
                    if (verbose) {
                        std::fprintf(stderr, "UTF-8 %s under %s: %s\n", s.text.c_str(),
                                     std::string(reader.name).c_str(),
                                     read ? std::string(read->name).c_str() : "-");
                    }
                }
            }
        }
    }
    std::printf(
        "Strings of the %s half read right, by length: very short (1-4 characters) / short "
        "(5-20) / medium (21-80) / long (81-200)\n\n| written in | strings |",
        half.c_str());
    for (const char* name : kReaderNames) std::printf(" %s |", name);
    std::printf("\n|---|---|---|---|---|---|\n");
    bool met = true;
    std::vector<std::string> misses;
    // KnownEncodings sets the order of the rows; code pages without strings in this half are left
    // out.
    for (const Encoding& encoding : KnownEncodings()) {
        const auto found = byCodePage.find(encoding.codePage);
        if (found == byCodePage.end()) continue;
        const Cells& cells = found->second;
        std::string languages;
        for (const auto& [language, n] : counts[encoding.codePage]) {
            languages += (languages.empty() ? "" : ", ") + language + " " + std::to_string(n);
        }
        std::printf("| %s | %s |", std::string(encoding.name).c_str(), languages.c_str());
        for (int r = 0; r < kReaders; ++r)
            std::printf(" %s |", Cell(cells[std::size_t(r)]).c_str());
        std::printf("\n");
        for (int r = 0; r < kUchardet; ++r) {
            for (std::size_t b = 0; b < 4; ++b) {
                const Tally& t = cells[std::size_t(r)][b];
                if (t.total == 0) continue;
                // GBK under zh_CN must be perfect from the second bucket on; its very short
                // strings keep the usual 70 %.
                const bool gbkAtHome = encoding.name == "GBK" && r == kChinese && b >= 1;
                const int floor = std::max(kTargetPercent[b], gbkAtHome ? 100 : 0);
                const int uchardet = cells[kUchardet][b].Percent();
                // Both limits hold at once: 92 % in the short bucket passes the floor of 90 but
                // still misses if uchardet reaches 95.
                if (t.Percent() < floor || t.Percent() < uchardet) {
                    met = false;
                    misses.push_back(std::string(encoding.name) + " " + kBuckets[b] + " under " +
                                     kReaderNames[std::size_t(r)] + ": " +
                                     std::to_string(t.Percent()) + " %");
                }
            }
        }
    }
    std::printf("\nUTF-8 strings of three characters or more read as anything else: %d of %d\n",
                utf8Misread, utf8Total);
    // A single UTF-8 misread fails the run, however good the table is.
    met = met && utf8Misread == 0;
    std::printf(
        "Targets (every bucket at least uchardet's; very short >= 70 %%, short >= 90 %%, medium "
        "and long >= 97 %%; GBK under zh_CN 100 %% from 5 characters; no UTF-8 misread): %s\n",
        met ? "met" : "NOT met");
    // Lists table cells only, so "NOT met" with nothing listed means that the UTF-8 check failed.
    for (const std::string& miss : misses) std::printf("- missed: %s\n", miss.c_str());
    return met ? 0 : 1;
}
