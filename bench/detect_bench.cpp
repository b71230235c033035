// SPDX-License-Identifier: MIT
// How often "auto" reads a chat message right: each text of the corpus written in its code page
// and read back by the detector under a Chinese and an English reader's locale, beside uchardet
// alone on the same bytes. A text is read right when its reading gives back exactly the text
// (so an ASCII text read in any code page that holds ASCII is right). Prints Markdown rows:
// a table per language, then the totals and the time for a 1 MiB line.
// Usage: kalvex_detect_bench CORPUS.tsv
#include <uchardet/uchardet.h>

#include <algorithm>
#include <chrono>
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

// Measures how often the detector reads a corpus of texts right, and how fast it is on one long
// line. ReadCorpus turns lines into samples; main encodes each, detects it under two locales and
// with uchardet alone, and adds the verdicts of ReadsRight to the row of its code page and to the
// totals. MillisecondsFor1MiB then times three encodings. Counts and times together decide the
// exit status: 0 when the targets are met, 1 when not, 2 for wrong usage.
struct Sample {
    Encoding encoding;
    std::string text;
    bool shortText;  // 1 to 4 characters
};

// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters:
// "你好!" has 7 bytes and gives 3.
std::size_t Characters(std::string_view utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::vector<Sample> ReadCorpus(const char* path) {
    std::vector<Sample> samples;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Without a tab this is npos and substr(0, npos) gives the whole line, so the check below
        // must look at tab as well: the line could be just an encoding's name.
        const std::size_t tab = line.find('\t');
        const std::optional<Encoding> encoding = FindEncoding(line.substr(0, tab));
        if (!encoding || tab == std::string::npos) continue;
        const std::string text = line.substr(tab + 1);
        samples.push_back({*encoding, text, Characters(text) <= 4});
    }
    return samples;
}

// The reference is the bytes decoded in the sample's own encoding, not the corpus text, so the
// detector is judged only on what the bytes hold. No answer, or an error while decoding, counts as
// wrong.
bool ReadsRight(std::string_view bytes, const Sample& sample, const std::optional<Encoding>& as) {
    if (!as) return false;
    const DecodeResult read = Decode(bytes, *as);
    return !read.error && read.text == Decode(bytes, sample.encoding).text;
}

struct Tally {
    int right = 0;
    int total = 0;
    void Add(bool ok) {
        right += ok;
        ++total;
    }
    std::string Percent() const {
        // A class without samples shows a dash, which also keeps the division below from a zero
        // total.
        if (total == 0) return "-";
        char s[32];
        // Rounded for display only: 299 of 300 shows as 100 %. The targets in main compare the
        // counts themselves.
        std::snprintf(s, sizeof s, "%.0f %%", 100.0 * right / total);
        return s;
    }
};

// One tally for each length class and reader: zh_CN, en_US, and uchardet alone in the two Stat
// fields. The same type serves a single code page and the totals.
struct Row {
    Tally longZh, longEn, shortZh, shortEn, longStat, shortStat;
};

double MillisecondsFor1MiB(const Encoding& encoding, const std::string& unit,
                           const Encoding& reader) {
    std::string text;
    while (text.size() < (1u << 20)) text += unit;
    const std::string bytes = Encode(text, encoding).bytes.substr(0, 1u << 20);
    double best = 1e9;
    // The fastest of seven runs is kept, since other load on the machine can only add time. A run
    // that finds no encoding is reported on stderr but still timed.
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<Encoding> found = DetectEncoding(bytes, reader);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = std::min(best, ms);
        if (!found)
            std::fprintf(stderr, "1 MiB %s: not read\n", std::string(encoding.name).c_str());
    }
    return best;
}

}  // namespace
}  // namespace kalvex::codepage

int main(int argc, char** argv) {
    using namespace kalvex::codepage;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS.tsv\n", argv[0]);
        return 2;
    }
    const std::vector<Sample> samples = ReadCorpus(argv[1]);
    const Encoding chinese = EncodingForLocale("zh_CN.UTF-8");
    const Encoding english = EncodingForLocale("en_US.UTF-8");
    std::map<int, Row> rows;
    // Code pages in the order the corpus first names them; the map alone would sort the table by
    // number.
    std::vector<int> order;
    Row all;
    int utf8Misread = 0;
    // Setting the variable is enough, even to an empty value: misread samples are then listed on
    // stderr, apart from the table on stdout.
    const bool verbose = std::getenv("KALVEX_DETECT_VERBOSE") != nullptr;
    for (const Sample& s : samples) {
        const std::string bytes = Encode(s.text, s.encoding).bytes;
        if (rows.find(s.encoding.codePage) == rows.end()) order.push_back(s.encoding.codePage);
        Row& row = rows[s.encoding.codePage];
        const std::optional<Encoding> zh = DetectEncoding(bytes, chinese);
        const std::optional<Encoding> en = DetectEncoding(bytes, english);
        const bool zhRight = ReadsRight(bytes, s, zh), enRight = ReadsRight(bytes, s, en);
        const bool statRight = ReadsRight(bytes, s, UchardetAlone(bytes));
        // Each verdict counts twice, in the row of its code page and in the totals.
        for (Row* r : {&row, &all}) {
            (s.shortText ? r->shortZh : r->longZh).Add(zhRight);
            (s.shortText ? r->shortEn : r->longEn).Add(enRight);
            (s.shortText ? r->shortStat : r->longStat).Add(statRight);
        }
        // Counts misreadings, not texts: one text misread under both locales adds 2.
        if (s.encoding.codePage == kUtf8CodePage) utf8Misread += !zhRight + !enRight;
        if (verbose && (!zhRight || !enRight)) {
            std::fprintf(stderr, "%s %s: zh %s, en %s\n", std::string(s.encoding.name).c_str(),
                         s.text.c_str(), zh ? std::string(zh->name).c_str() : "-",
                         en ? std::string(en->name).c_str() : "-");
        }
    }
    std::printf(
        "| written in | long, zh_CN | long, en_US | long, uchardet alone | short, zh_CN | "
        "short, en_US | short, uchardet alone |\n|---|---|---|---|---|---|---|\n");
    const auto print = [](const std::string& name, const Row& r) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(),
                    r.longZh.Percent().c_str(), r.longEn.Percent().c_str(),
                    r.longStat.Percent().c_str(), r.shortZh.Percent().c_str(),
                    r.shortEn.Percent().c_str(), r.shortStat.Percent().c_str());
    };
    for (const int codePage : order) {
        const Row& r = rows[codePage];
        print(std::string(EncodingForCodePage(codePage)->name) + " (" +
                  std::to_string(r.longZh.total) + " + " + std::to_string(r.shortZh.total) + ")",
              r);
    }
    print("all", all);
    const double gbk =
        MillisecondsFor1MiB(*FindEncoding("GBK"), "你好，今天晚上一起吃饭吗？明天见。", chinese);
    const double latin =
        MillisecondsFor1MiB(*FindEncoding("1252"), "Ça va très bien, merci ! ", english);
    const double utf8 = MillisecondsFor1MiB(Utf8Encoding(), "你好，今天晚上一起吃饭吗？", english);
    std::printf(
        "\nUTF-8 texts misread: %d. Time for a 1 MiB line: GBK %.1f ms, Windows-1252 %.1f ms, "
        "UTF-8 %.1f ms (target < 20 ms)\n",
        utf8Misread, gbk, latin, utf8);
    // Whole-number comparisons avoid the rounding of Percent(): 19 of 20 passes 95 %, as 1900 >=
    // 1900, while 18 of 20 gives 1800 and fails. A class without samples passes as 0 >= 0. The
    // uchardet tallies are shown for comparison only and set no target here.
    const bool met = all.longZh.right * 100 >= 95 * all.longZh.total &&
                     all.longEn.right * 100 >= 95 * all.longEn.total &&
                     all.shortZh.right * 100 >= 50 * all.shortZh.total &&
                     all.shortEn.right * 100 >= 50 * all.shortEn.total && utf8Misread == 0 &&
                     rows[936].longZh.right == rows[936].longZh.total &&
                     rows[936].shortZh.right == rows[936].shortZh.total &&
                     std::max({gbk, latin, utf8}) < 20;
    std::printf(
        "Targets (long >= 95 %%, short >= 50 %%, no UTF-8 misread, GBK 100 %% under zh_CN, "
        "< 20 ms): %s\n",
        met ? "met" : "NOT met");
    return met ? 0 : 1;
}
