// SPDX-License-Identifier: MIT
// The units of a text the field works in (paragraphs, grapheme clusters, words, sentences), each
// found from the text around a position only, never from a pass over a long text. The edit
// buffer, the layout engine and the accessible interface all ask here, so that they agree.
#pragma once

#include <QStringView>
#include <QTextBoundaryFinder>
#include <utility>

namespace kalvex::textfield {

// Line breaks end paragraphs: LF, CR LF, a lone CR and U+2029. U+2028 breaks a row inside its
// paragraph, as in QTextLayout.
bool IsParagraphBreak(QChar c);
// The paragraph break at `i`, in characters (CR LF is one break of two), or 0 if none.
qsizetype BreakLengthAt(QStringView text, qsizetype i);
// The paragraph break that ends just before `i`, in characters, or 0 if none.
qsizetype BreakLengthBefore(QStringView text, qsizetype i);
// The first paragraph break in [from, to), or -1.
qsizetype FindParagraphBreak(QStringView text, qsizetype from, qsizetype to);
// The start of the paragraph holding `position`: after the last paragraph break before it.
qsizetype FindParagraphStart(QStringView text, qsizetype position);
// The paragraph around `position`, its line break included: [start, end).
std::pair<qsizetype, qsizetype> ParagraphAround(QStringView text, qsizetype position);

// Whether the paragraph holding `position` runs right to left: its first strong character is
// a right-to-left one.
bool ParagraphIsRightToLeft(QStringView text, qsizetype position);

// Grapheme clusters as QTextBoundaryFinder finds them, from a window around the position that
// grows only where a cluster reaches past it.
qsizetype NextGrapheme(QStringView text, qsizetype position);
qsizetype PreviousGrapheme(QStringView text, qsizetype position);
// `position` if a cluster starts there, else the next cluster start, looking no further than a
// short way past `position`. `contextStart` is where a cluster surely starts (a row start); the
// text from there on is what the boundary is found in.
qsizetype GraphemeBoundaryFrom(QStringView text, qsizetype contextStart, qsizetype position);

// Ctrl+Right and Ctrl+Left, as QTextLayout's word moves (SkipWords) go; a line break stops them.
qsizetype NextWordPosition(QStringView text, qsizetype position);
qsizetype PreviousWordPosition(QStringView text, qsizetype position);

// The item of a QTextBoundaryFinder kind (words and the gaps between them, or sentences) at
// `offset` (direction 0), the one before it (-1) or the one after it (1), as QAccessible's own
// text interface finds it over the whole text: an item runs between two boundaries where the
// finder sees an item start or end. {-1, -1} if there is none.
std::pair<qsizetype, qsizetype> BoundaryItem(QStringView text,
                                             QTextBoundaryFinder::BoundaryType type,
                                             qsizetype offset, int direction);

}  // namespace kalvex::textfield
