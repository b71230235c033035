// SPDX-License-Identifier: MIT
// What every layout of a field's text shares: the text, the font, the width rows wrap at and the
// direction of each paragraph. Lays a stretch of one paragraph out into QTextLayout lines of
// that width, one row height apart; the row table, the layout cache and the painter all lay
// out through it, so that their rows agree.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <utility>
#include <vector>

namespace kalvex::textfield {

class ParagraphShaper {
  public:
    // The text is not copied: it must outlive its use here.
    void SetText(const QString* text) { m_text = text; }
    bool HasText() const { return m_text != nullptr; }
    const QString& Text() const { return m_text ? *m_text : m_noText; }
    qsizetype Size() const { return m_text ? m_text->size() : 0; }
    QChar At(qsizetype i) const { return m_text->at(i); }

    void SetFont(const QFont& font);
    const QFont& Font() const { return m_font; }
    // The distance between rows, in whole pixels so that rows never blur.
    int RowHeight() const { return m_rowHeight; }
    void SetWidth(qreal width) { m_width = width; }
    qreal Width() const { return m_width; }

    // Whether the paragraph that starts at `paragraphStart` runs right to left, as QTextEngine
    // finds it: from its first strong character, skipping isolated runs.
    bool RightToLeft(qsizetype paragraphStart) const;
    // An edit at `position`: a paragraph keeps its direction when its first strong character
    // comes before the edit (no need to look for it again through a long paragraph on every
    // keystroke).
    void TextReplaced(qsizetype position);
    void ForgetDirections() { m_directions.clear(); }

    // Lays out text [start, end) of the paragraph at `paragraph` into `layout`; returns the
    // number of lines. `setUp` may add to the layout (a preedit, formats) before it is laid out.
    int Lay(QTextLayout& layout, qsizetype start, qsizetype end, qsizetype paragraph,
            const std::function<void(QTextLayout&)>& setUp = {}) const;
    // Lines laid out so far, by every layout: what an action cost, for tests and benchmarks.
    qsizetype LinesLaidOut() const { return m_linesLaidOut; }

  private:
    struct Direction {
        bool rtl = false;
        qsizetype strong = -1;  // where the strong character is, -1 if none
    };
    static Direction DirectionFrom(const QString& text, qsizetype from);

    const QString* m_text = nullptr;
    const QString m_noText;
    QFont m_font;
    qreal m_width = 0;
    int m_rowHeight = 1;
    // Directions of recent paragraphs, by paragraph start.
    mutable std::vector<std::pair<qsizetype, Direction>> m_directions;
    mutable qsizetype m_linesLaidOut = 0;
};

}  // namespace kalvex::textfield
