// SPDX-License-Identifier: MIT
// The text field's layout engine: layout throughput per script, the first rows of a huge line,
// and a keystroke in a long laid-out text.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>

#include "sample_texts.h"
#include "textfield/testing/text_layout_engine_probe.h"
#include "textfield/text_layout_engine.h"

namespace {

using kalvex::textfield::TextLayoutEngine;
using kalvex::textfield::TextLayoutEngineProbe;

QString Sample(int kind, qsizetype length) {
    switch (kind) {
        case 0:
            return Base64Line(length);
        case 1:
            return Repeated(QStringLiteral("Inside the office, the quick brown fox jumps over the "
                                           "lazy dog; nobody noticed it until the afternoon. "),
                            length);
        case 2:
            return Repeated(QStringLiteral("今天的天气很好，我们一起去公园散步吧。"), length);
        default:
            return Repeated(
                QStringLiteral("今天的天气很好 said \u0645\u0631\u062d\u0628\u0627 \u0628\u0627"
                               "\u0644\u0639\u0627\u0644\u0645 and \U0001F468\u200D\U0001F469"
                               "\u200D\U0001F467 \U0001F44D\U0001F3FD \u2764\uFE0F English "),
                length);
    }
}

void Prepare(TextLayoutEngine& engine, const QString* text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    engine.SetFont(font);
    engine.SetWidth(560);
    engine.SetText(text);
}

// Full layout of one line without breaks, in characters per second.
void BM_LayoutThroughput(benchmark::State& state) {
    const int kind = int(state.range(0));
    const QString text = Sample(kind, kind == 3 ? 100'000 : 400'000);
    for (auto _ : state) {
        TextLayoutEngine engine;
        Prepare(engine, &text);
        while (!engine.LayoutSome(50)) {
        }
        benchmark::DoNotOptimize(engine.KnownRows());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel(std::array{"base64", "english", "chinese", "mixed"}[kind]);
}
BENCHMARK(BM_LayoutThroughput)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Mixed scripts laid out in slices of 8 ms from the event loop: the longest slice.
void BM_MixedSlices(benchmark::State& state) {
    const QString text = Sample(3, 200'000);
    double longest = 0;
    for (auto _ : state) {
        TextLayoutEngine engine;
        Prepare(engine, &text);
        engine.EnsureRow(40);
        for (bool done = false; !done;) {
            const auto start = std::chrono::steady_clock::now();
            done = engine.LayoutSome(8);
            const std::chrono::duration<double, std::milli> slice =
                std::chrono::steady_clock::now() - start;
            longest = std::max(longest, slice.count());
        }
    }
    state.counters["longest_slice_ms"] = longest;
}
BENCHMARK(BM_MixedSlices)->Unit(benchmark::kMillisecond)->Iterations(2);

// A new text of 21 M Base64 characters: its first rows, laid out and drawn.
void BM_HugeLineFirstRows(benchmark::State& state) {
    const QString text = Base64Line(21'000'000);
    QImage image(576, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        TextLayoutEngine engine;
        Prepare(engine, &text);
        engine.EnsureRow(3);
        QPainter painter(&image);
        engine.Draw(&painter, QPointF(4, 4), 0, 392, 0, 0, QPalette(), 0, {});
    }
}
BENCHMARK(BM_HugeLineFirstRows)->Unit(benchmark::kMillisecond);

// One character typed at the end or the start of a laid-out 16 MiB text, then the caret's row
// and its x.
void BM_KeystrokeIn16MiB(benchmark::State& state) {
    const bool atEnd = state.range(0) != 0;
    QString text = Sample(1, 16 << 20);
    TextLayoutEngine engine;
    Prepare(engine, &text);
    TextLayoutEngineProbe::AllRowStarts(engine);
    for (auto _ : state) {
        const qsizetype at = atEnd ? text.size() : 0;
        text.insert(at, QLatin1Char('x'));
        engine.TextReplaced(at, 0, 1);
        const qsizetype row = engine.RowOf(at + 1);
        benchmark::DoNotOptimize(engine.CursorToX(row, at + 1));
        state.PauseTiming();
        text.remove(at, 1);
        engine.TextReplaced(at, 1, 0);
        engine.EnsurePosition(at + 1);
        state.ResumeTiming();
    }
    state.SetLabel(atEnd ? "at end" : "at start");
}
BENCHMARK(BM_KeystrokeIn16MiB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
