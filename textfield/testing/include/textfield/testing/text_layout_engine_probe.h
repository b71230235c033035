// SPDX-License-Identifier: MIT
// What tests and benchmarks see of a layout beyond what the field itself asks: every row start
// (the whole text laid out), the lines laid out so far, where a row's content ends, and the glyphs
// of a row as drawn.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <vector>

#include "textfield/text_layout_engine.h"

namespace kalvex::textfield {

struct TextLayoutEngineProbe {
    // Every row start: lays out the whole text.
    static std::vector<qsizetype> AllRowStarts(TextLayoutEngine& engine) {
        return engine.AllRowStarts();
    }
    // Lines laid out so far by every layout of the engine: what actions cost, counted.
    static qsizetype LinesLaidOut(const TextLayoutEngine& engine) { return engine.LinesLaidOut(); }
    // Where the caret can stand last in a row: before its line break, if any.
    static qsizetype RowContentEnd(TextLayoutEngine& engine, qsizetype row) {
        return engine.RowContentEnd(row);
    }
    // The glyphs of a row as they are drawn, positions relative to the row's top-left corner.
    static QList<QGlyphRun> GlyphRuns(TextLayoutEngine& engine, qsizetype row) {
        return engine.GlyphRuns(row);
    }
};

}  // namespace kalvex::textfield
