// SPDX-License-Identifier: MIT
// Throughput of the code page conversions on 64 MiB of Chinese text, read in 1 MiB pieces as
// kalvex-cli reads its input. Each is paired with a BM_Iconv* reference: glibc's iconv called
// directly in large blocks, which is what the iconv command spends its time in. Rates count the
// input bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "codepage/encoding.h"
#include "codepage/stream_converter.h"
#include "codepage/text_conversion.h"

namespace kalvex::codepage {
namespace {

constexpr std::size_t kTextSize = 64 << 20;
constexpr std::size_t kPieceSize = 1 << 20;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Lines of 20 to 80 characters: common ideographs, one in ten a full-width punctuation mark,
// now and then a few ASCII words. All of it is in GBK.
const std::string& ChineseText() {
    static const std::string text = [] {
        static constexpr char32_t kPunctuation[] = {0xFF0C, 0x3002, 0x3001, 0xFF1B, 0xFF1A,
                                                    0xFF1F, 0xFF01, 0x201C, 0x201D, 0xFF08,
                                                    0xFF09, 0x300A, 0x300B};
        std::mt19937 rng(7);
        std::string out;
        out.reserve(kTextSize + 256);
        while (out.size() < kTextSize) {
            const int length = 20 + static_cast<int>(rng() % 61);
            for (int i = 0; i < length; ++i) {
                AppendUtf8(out, rng() % 10 == 0 ? kPunctuation[rng() % std::size(kPunctuation)]
                                                : static_cast<char32_t>(0x4E00 + rng() % 0x51A6));
            }
            if (rng() % 5 == 0) out += " Kalvex 2024 ";
            out += '\n';
        }
        return out;
    }();
    return text;
}

const std::string& GbkText() {
    static const std::string bytes = Encode(ChineseText(), *FindEncoding("gbk")).bytes;
    return bytes;
}

void Count(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

template <typename Converter>
void RunPieces(benchmark::State& state, std::string_view encoding, const std::string& input) {
    std::string out;
    out.reserve(3 * kPieceSize);
    for (auto _ : state) {
        Converter converter(*FindEncoding(encoding));
        for (std::size_t at = 0; at < input.size(); at += kPieceSize) {
            out.clear();
            if (!converter.Feed(std::string_view(input).substr(at, kPieceSize), out)) {
                state.SkipWithError("conversion failed");
            }
            benchmark::DoNotOptimize(out.data());
        }
        out.clear();
        converter.Finish(out);
    }
    Count(state, input.size());
}

// glibc's iconv over the same pieces into a fixed buffer; a character cut off at the end of a
// piece starts the next one.
void RunIconv(benchmark::State& state, const char* to, const char* from, const std::string& input) {
    std::string out(3 * kPieceSize, '\0');
    for (auto _ : state) {
        const iconv_t cd = iconv_open(to, from);
        std::size_t at = 0;
        while (at < input.size()) {
            char* in = const_cast<char*>(input.data()) + at;
            const std::size_t piece = std::min(kPieceSize, input.size() - at);
            std::size_t inLeft = piece;
            char* outPtr = out.data();
            std::size_t outLeft = out.size();
            iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            benchmark::DoNotOptimize(out.data());
            if (inLeft == piece) {
                state.SkipWithError("iconv failed");
                break;
            }
            at += piece - inLeft;
        }
        iconv_close(cd);
    }
    Count(state, input.size());
}

void BM_EncodeGbk(benchmark::State& state) { RunPieces<Encoder>(state, "gbk", ChineseText()); }
void BM_IconvEncodeGbk(benchmark::State& state) {
    RunIconv(state, "CP936", "UTF-8", ChineseText());
}
void BM_DecodeGbk(benchmark::State& state) { RunPieces<Decoder>(state, "gbk", GbkText()); }
void BM_IconvDecodeGbk(benchmark::State& state) { RunIconv(state, "UTF-8", "CP936", GbkText()); }
// UTF-8 to UTF-8 only checks the text.
void BM_EncodeUtf8(benchmark::State& state) { RunPieces<Encoder>(state, "utf-8", ChineseText()); }
void BM_IconvEncodeUtf8(benchmark::State& state) {
    RunIconv(state, "UTF-8", "UTF-8", ChineseText());
}

// The window converts its whole plaintext on each edit.
void BM_EncodeLossyGbkWhole(benchmark::State& state) {
    const std::string text = ChineseText().substr(0, static_cast<std::size_t>(state.range(0)));
    const Encoding gbk = *FindEncoding("gbk");
    for (auto _ : state) benchmark::DoNotOptimize(EncodeLossy(text, gbk));
    Count(state, text.size());
}

BENCHMARK(BM_EncodeGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEncodeGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvDecodeGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEncodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLossyGbkWhole)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvex::codepage

BENCHMARK_MAIN();
