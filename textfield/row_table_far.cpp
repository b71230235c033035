// SPDX-License-Identifier: MIT
// Far rows: the rows near a place far past the rows from the start, laid out on their own and
// numbered by an estimate of the rows before them.
#include "row_table.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "paragraph_shaper.h"
#include "text_units.h"

namespace kalvex::textfield {
namespace {

// How long laying out rows at once may take where a key waits for them, and the characters
// that are at least and at most, whatever the speed so far.
constexpr double kReachMs = 8;
constexpr qsizetype kMinReachChars = 2000;
constexpr qsizetype kMaxReachChars = 64 * 1024;
// How far back a likely row start is looked for after white space.
constexpr qsizetype kWordStartChars = 256;

}  // namespace

qsizetype RowTable::Reach() const {
    return std::clamp(qsizetype(kReachMs / m_msPerChar), kMinReachChars, kMaxReachChars);
}

double RowTable::CharsPerRow() const {
    const qsizetype done = m_start.starts.back();
    const qsizetype finished = Count() - 1;
    if (finished > 0 && done > 0) return double(done) / double(finished);
    const qreal average = QFontMetricsF(m_shaper.Font()).averageCharWidth();
    return average > 0 ? std::max(1.0, double(m_shaper.Width() / average)) : 80.0;
}

qsizetype RowTable::ChunkForRows(qsizetype rows) const {
    // Half as much again as the rows take, for the row dropped at the chunk's end and rows
    // shorter than estimated.
    return std::clamp(qsizetype(1.5 * double(rows + 1) * CharsPerRow()), kSmallChunkChars,
                      kChunkChars);
}

qsizetype RowTable::EstimatedNumber(qsizetype position) const {
    const double between = double(position - m_start.starts.back()) / CharsPerRow();
    return Count() - 1 + std::max<qsizetype>(1, qsizetype(std::ceil(between)));
}

qsizetype RowTable::EstimatedPosition(qsizetype row) const {
    const double after = double(row - (Count() - 1)) * CharsPerRow();
    return std::clamp(m_start.starts.back() + qsizetype(after), m_start.starts.back() + 1,
                      m_shaper.Size());
}

qsizetype RowTable::LikelyRowStart(qsizetype target, qsizetype floor) const {
    const QString& text = m_shaper.Text();
    for (qsizetype i = target; i > std::max(floor, target - kWordStartChars); --i) {
        if (text.at(i - 1).isSpace() && !text.at(i).isSpace()) return i;
    }
    const qsizetype cluster = PreviousGrapheme(text, target + 1);
    return cluster >= floor ? cluster : target;
}

void RowTable::StartFar(qsizetype position) {
    DropFar();
    const qsizetype paragraph = FindParagraphStart(m_shaper.Text(), position);
    const qsizetype open = m_start.starts.back();
    Rows far;
    far.starts = {paragraph > open && position - paragraph <= Reach()
                      ? paragraph
                      : LikelyRowStart(position - Reach() / 2, std::max(paragraph, open + 1))};
    far.paragraphs = {paragraph};
    far.base = EstimatedNumber(far.starts.front());
    m_far = std::move(far);
}

void RowTable::ExtendFarBack() {
    Rows& far = *m_far;
    const qsizetype first = far.starts.front();
    const qsizetype open = m_start.starts.back();
    const qsizetype reach = Reach();
    if (first - open <= reach) {
        // Close to the rows from the start: those are laid out up to here and take over.
        EnsurePosition(first);
        return;
    }
    const QString& text = m_shaper.Text();
    // The paragraph the rows in front belong to: the far rows' own, or the one before when they
    // start a paragraph. From its start where that is near, else from a likely row start.
    qsizetype paragraph = far.paragraphs.front();
    if (first == paragraph)
        paragraph = FindParagraphStart(text, first - BreakLengthBefore(text, first));
    Rows before;
    before.starts = {paragraph > open && first - paragraph <= reach
                         ? paragraph
                         : LikelyRowStart(first - reach / 2, std::max(paragraph, open + 1))};
    before.paragraphs = {paragraph};
    before.limit = first;
    while (!before.complete) LayOut(before, 0);
    before.starts.erase(std::lower_bound(before.starts.begin(), before.starts.end(), first),
                        before.starts.end());
    before.paragraphs.erase(
        std::lower_bound(before.paragraphs.begin(), before.paragraphs.end(), first),
        before.paragraphs.end());
    for (qsizetype p : far.paragraphs) {
        if (p >= first) before.paragraphs.push_back(p);
    }
    far.base -= before.Count();
    before.starts.insert(before.starts.end(), far.starts.begin(), far.starts.end());
    far.starts = std::move(before.starts);
    far.paragraphs = std::move(before.paragraphs);
    if (far.base < Count()) {
        // More rows than estimated: numbered after the rows from the start.
        far.base = EstimatedNumber(far.starts.front());
        ++m_numbering;
    }
}

bool RowTable::MeetFar() {
    if (!m_far) return false;
    if (m_start.complete) {
        DropFar();
        return false;
    }
    Rows& far = *m_far;
    const qsizetype open = m_start.starts.back();
    if (open >= far.starts.front()) {
        const auto at = std::lower_bound(far.starts.begin(), far.starts.end(), open);
        if (at != far.starts.end() && *at == open) {
            // From a row both start at, the far rows are the rows a layout from the start gives.
            m_start.starts.insert(m_start.starts.end(), at + 1, far.starts.end());
            for (qsizetype p : far.paragraphs) {
                if (p > open) m_start.paragraphs.push_back(p);
            }
            m_start.complete = far.complete;
            if (m_start.complete) DropTail();
            DropFar();
            return true;
        }
        if (at == far.starts.end()) {
            DropFar();
            return false;
        }
        // Far rows before the rows from the start are of no more use: those after them keep
        // their numbers.
        const qsizetype passed = at - far.starts.begin();
        const qsizetype paragraph = ParagraphOf(*at);
        far.starts.erase(far.starts.begin(), at);
        far.paragraphs.erase(
            far.paragraphs.begin(),
            std::upper_bound(far.paragraphs.begin(), far.paragraphs.end(), paragraph) - 1);
        far.base += passed;
    }
    if (far.base < Count()) {
        far.base = EstimatedNumber(far.starts.front());
        ++m_numbering;
    }
    return false;
}

void RowTable::DropFar() {
    m_farTail.reset();
    if (!m_far) return;
    m_far.reset();
    ++m_numbering;
}

}  // namespace kalvex::textfield
