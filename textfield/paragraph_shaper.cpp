// SPDX-License-Identifier: MIT
#include "paragraph_shaper.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "text_units.h"
#include "textfield/text_types.h"

namespace kalvex::textfield {
namespace {

// Directions remembered: the paragraphs on screen and around the caret.
constexpr size_t kRememberedDirections = 8;

QTextOption Option(bool rtl) {
    // Every paragraph starts at the left edge, right-to-left ones too, as in a plain text
    // edit (its alignment follows the widget, not the paragraph).
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(kWrapMode);
    // Set outright: a layout may start in the middle of a paragraph, where its own text need not
    // show the paragraph's direction.
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

}  // namespace

void ParagraphShaper::SetFont(const QFont& font) {
    m_font = font;
    // Rounded up, so 16.3 gives 17; at least 1, because callers divide by it.
    m_rowHeight = std::max(1, int(std::ceil(QFontMetricsF(font).height())));
}

// Strong characters count only while no isolate is open. In RLI, a Hebrew letter, PDI, "a", the
// letter at 1 is skipped and the result is {false, 3}. With none found before the break, it is
// left to right with `strong` -1.
ParagraphShaper::Direction ParagraphShaper::DirectionFrom(const QString& text, qsizetype from) {
    int isolates = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsParagraphBreak(c)) break;
        // Keeps the index of the high surrogate, as `i` moves on to the low one.
        const qsizetype at = i;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(code)) {
            case QChar::DirRLI:
            case QChar::DirLRI:
            case QChar::DirFSI:
                ++isolates;
                break;
            case QChar::DirPDI:
                // A PDI that closes nothing is ignored; a count below zero would hide the strong
                // characters after it.
                if (isolates > 0) --isolates;
                break;
            case QChar::DirL:
                if (isolates == 0) return {false, at};
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0) return {true, at};
                break;
            default:
                break;
        }
    }
    return {};
}

bool ParagraphShaper::RightToLeft(qsizetype paragraphStart) const {
    for (const auto& [start, direction] : m_directions) {
        if (start == paragraphStart) return direction.rtl;
    }
    const Direction direction = DirectionFrom(Text(), paragraphStart);
    // The entry added first goes, even if it was used just now: a hit does not reorder the list.
    if (m_directions.size() >= kRememberedDirections) m_directions.erase(m_directions.begin());
    m_directions.emplace_back(paragraphStart, direction);
    return direction.rtl;
}

void ParagraphShaper::TextReplaced(qsizetype position) {
    // An entry that stays has its start before the edit too, so its key still holds. For an edit
    // at 10, `strong` 9 stays and 10 goes; -1 goes because the new text may bring a strong
    // character.
    std::erase_if(m_directions, [&](const auto& entry) {
        return entry.second.strong < 0 || entry.second.strong >= position;
    });
}

int ParagraphShaper::Lay(QTextLayout& layout, qsizetype start, qsizetype end, qsizetype paragraph,
                         const std::function<void(QTextLayout&)>& setUp) const {
    layout.setText(Text().sliced(start, end - start));
    layout.setFont(m_font);
    layout.setTextOption(Option(RightToLeft(paragraph)));
    layout.setCacheEnabled(true);  // shaped glyphs kept for drawing
    // Before beginLayout(), so that the lines wrap with the preedit and formats in place.
    if (setUp) setUp(layout);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(m_width);
        // Placed by row height, not by the line's own, so taller fallback glyphs do not push later
        // rows down.
        line.setPosition(QPointF(0, qreal(lines) * m_rowHeight));
        ++lines;
    }
    layout.endLayout();
    m_linesLaidOut += lines;
    return lines;
}

}  // namespace kalvex::textfield
