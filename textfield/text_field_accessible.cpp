// SPDX-License-Identifier: MIT
#include "textfield/text_field_accessible.h"

#include <QAccessible>
#include <algorithm>

#include "text_units.h"
#include "textfield/text_field.h"

namespace kalvex::textfield {
namespace {

using Range = std::pair<qsizetype, qsizetype>;
// Stands for "no such item": Item starts from it, reports both offsets as -1 and returns an empty
// string when the first one is negative. An empty range such as {size, size} is different, being
// an item that was found but holds no characters.
constexpr Range kNone{-1, -1};

QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    // Qt asks with the class name of the object and then with those of its base classes, so a
    // class derived from TextField gets here too unless its own name was answered first. Null
    // leaves the request to the other factories.
    if (className != QLatin1String(TextField::staticMetaObject.className())) return nullptr;
    auto* field = qobject_cast<TextField*>(object);
    return field ? new TextFieldAccessible(field) : nullptr;
}

}  // namespace

// The factory goes in as the program starts, before any field exists. Nothing calls into this
// unit, so the library's link options name this symbol to keep it in every program that links
// the library (see CMakeLists.txt).
extern "C" const bool kTextFieldAccessibilityInstalled = [] {
    QAccessible::installFactory(CreateInterface);
    return true;
}();

// The role stays EditableText for a read-only field as well; state() and interface_cast() tell the
// two apart.
TextFieldAccessible::TextFieldAccessible(TextField* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a TextField.
TextField* TextFieldAccessible::Field() const { return static_cast<TextField*>(widget()); }

// The casts to the exact interface type matter: the result travels as void*, and each base of this
// object may lie at a different address. Editing is offered only while the field is writable,
// which is checked anew at each request.
void* TextFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !Field()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextFieldAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const bool readOnly = Field()->isReadOnly();
    state.readOnly = readOnly;
    state.editable = !readOnly;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// The value is the whole text; the other kinds, such as name and description, come from the
// widget.
QString TextFieldAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) return Field()->text();
    return QAccessibleWidget::text(type);
}

// Text

QString TextFieldAccessible::text(int startOffset, int endOffset) const {
    // Offsets out of range are cut to the text. The end is clamped from the start upwards, so a
    // reversed pair gives an empty string: with 5 characters, (3, 99) gives 3 to 5 and (4, 2)
    // gives nothing.
    const QString& text = Field()->text();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(endOffset, start, text.size());
    return text.sliced(start, end - start);
}

// Counts UTF-16 units, as the offsets do, so a character outside the Basic Multilingual Plane
// counts as 2.
int TextFieldAccessible::characterCount() const { return int(Field()->text().size()); }

int TextFieldAccessible::cursorPosition() const { return int(Field()->cursorPosition()); }

void TextFieldAccessible::setCursorPosition(int position) { Field()->setCursorPosition(position); }

void TextFieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const EditBuffer& buffer = Field()->buffer();
    // Both offsets are already 0 here, which is what a caller reads when there is no selection or
    // the index is not 0.
    if (selectionIndex != 0 || !buffer.HasSelection()) return;
    *startOffset = int(buffer.SelectionStart());
    *endOffset = int(buffer.SelectionEnd());
}

int TextFieldAccessible::selectionCount() const { return Field()->hasSelectedText() ? 1 : 0; }

// The field has one selection: adding one replaces it.
void TextFieldAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextFieldAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Field()->setCursorPosition(Field()->cursorPosition());
}

void TextFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // The start becomes the anchor and the end the caret, so a reversed pair leaves the caret at
    // the front.
    if (selectionIndex == 0) Field()->setSelection(startOffset, endOffset);
}

// This query and the two after it differ only in the direction they hand to Item, which does the
// work and fills in both offsets.
QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                              int* startOffset, int* endOffset) const {
    return Item(Direction::kBefore, offset, type, startOffset, endOffset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* startOffset, int* endOffset) const {
    return Item(Direction::kAfter, offset, type, startOffset, endOffset);
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                          int* startOffset, int* endOffset) const {
    return Item(Direction::kAt, offset, type, startOffset, endOffset);
}

// Turns the offset into a position, picks the range of the wanted unit at, before or after it, and
// then writes the offsets and cuts out the text in one place. A case that finds nothing just
// leaves `item` alone.
QString TextFieldAccessible::Item(Direction direction, int offset,
                                  QAccessible::TextBoundaryType type, int* startOffset,
                                  int* endOffset) const {
    TextField* field = Field();
    const QString& text = field->text();
    const EditBuffer& buffer = field->buffer();
    const qsizetype size = text.size();
    // By convention -1 is the end of the text and -2 the caret.
    qsizetype at = offset == -1 ? size : offset == -2 ? field->cursorPosition() : offset;

    Range item = kNone;
    // The position after the last character is valid, since the caret can stand there. Empty text
    // has no items at all, so the cases below can count on at least one character.
    if (!text.isEmpty() && at >= 0 && at <= size) {
        switch (type) {
            case QAccessible::CharBoundary:
                if (direction == Direction::kAt) {
                    if (at < size) {
                        // Going forward and then back finds the whole cluster even from its
                        // middle: for a letter and its combining mark at 0 and 1, position 1 gives
                        // the end 2 and then the start 0.
                        const qsizetype end = buffer.NextGrapheme(at);
                        item = {buffer.PreviousGrapheme(end), end};
                    }
                } else if (direction == Direction::kBefore) {
                    // The end is the start of the cluster holding `at`. At the end of the text no
                    // cluster holds it, so the last one counts as the one before.
                    const qsizetype end =
                        at == size ? size : buffer.PreviousGrapheme(buffer.NextGrapheme(at));
                    if (end > 0) item = {buffer.PreviousGrapheme(end), end};
                } else if (at < size) {
                    const qsizetype start = buffer.NextGrapheme(at);
                    if (start < size) item = {start, buffer.NextGrapheme(start)};
                }
                break;
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary:
                // At the end of the text there is no word or sentence to be in, so the answer is
                // an empty item there and not kNone. The last argument below counts items from the
                // current one: 0, -1 or 1.
                if (direction == Direction::kAt && at == size) {
                    item = {size, size};
                } else {
                    item = BoundaryItem(text,
                                        type == QAccessible::WordBoundary
                                            ? QTextBoundaryFinder::Word
                                            : QTextBoundaryFinder::Sentence,
                                        at,
                                        direction == Direction::kAt       ? 0
                                        : direction == Direction::kBefore ? -1
                                                                          : 1);
                }
                break;
            case QAccessible::ParagraphBoundary: {
                const Range here = buffer.ParagraphAt(at);
                if (direction == Direction::kAt) {
                    item = here;
                } else if (direction == Direction::kBefore) {
                    // The second end of a paragraph's range is where the next one starts, so the
                    // break belongs to the paragraph it closes. Stepping back over the break lands
                    // on the end of the previous paragraph's content, whatever the length of the
                    // break.
                    if (here.first > 0)
                        item = buffer.ParagraphAt(here.first - BreakLengthBefore(text, here.first));
                } else if (here.second < size) {
                    item = buffer.ParagraphAt(here.second);
                }
                break;
            }
            case QAccessible::LineBoundary: {
                // A line is a row as wrapped at the current width, so the same offset can give
                // another item after a resize. Its range runs to RowEnd and thus takes in a
                // paragraph break.
                TextLayoutEngine& layout = field->layoutEngine();
                // Far down a long text only the rows near `at` are laid out, as for the caret.
                const qsizetype row = layout.RowNear(at);
                if (direction == Direction::kAt) {
                    item = {layout.RowStart(row), layout.RowEnd(row)};
                } else if (direction == Direction::kBefore) {
                    if (row > 0) item = {layout.RowStart(row - 1), layout.RowEnd(row - 1)};
                } else if (layout.RowEnd(row) < size) {
                    item = {layout.RowStart(row + 1), layout.RowEnd(row + 1)};
                }
                break;
            }
            case QAccessible::NoBoundary:
                // Without boundaries the whole text is the one item, and nothing lies before or
                // after it.
                if (direction == Direction::kAt) item = {0, size};
                break;
        }
    }
    *startOffset = int(item.first);
    *endOffset = int(item.second);
    return item.first < 0 ? QString() : text.sliced(item.first, item.second - item.first);
}

QRect TextFieldAccessible::characterRect(int offset) const {
    TextField* field = Field();
    // The offset just past the text is allowed, as a caret position; others outside it give a null
    // rectangle. The field answers in viewport coordinates, and only the corner needs mapping to
    // the screen.
    if (offset < 0 || offset > field->text().size()) return {};
    const QRect rect = field->characterRect(offset);
    return {field->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

int TextFieldAccessible::offsetAtPoint(const QPoint& point) const {
    TextField* field = Field();
    const QPoint local = field->viewport()->mapFromGlobal(point);
    // This test has to come first, because positionAt answers for any point: below the last row,
    // for example, it gives the end of the text.
    if (!field->viewport()->rect().contains(local)) return -1;
    return int(field->positionAt(local));
}

void TextFieldAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The end first, so that the start shows when both cannot.
    Field()->ensureVisible(std::max(startIndex, endIndex));
    // With 10 rows shown from the top and a substring from row 20 to row 40, the first call puts
    // row 31 on top and this one then row 20.
    Field()->ensureVisible(std::min(startIndex, endIndex));
}

// One font and colour over the whole text.
QString TextFieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    TextField* field = Field();
    const qsizetype size = field->text().size();
    // The same two special offsets as in Item. Once they are replaced, a negative offset that is
    // left is invalid and is answered with -1 for both ends.
    if (offset == -1) offset = int(size);
    if (offset == -2) offset = int(field->cursorPosition());
    if (offset < 0 || offset > size) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = int(size);
    const QFont font = field->font();
    const QPalette palette = field->palette();
    // Each arg() fills the lowest placeholder still left, so the calls must keep the order of the
    // numbers.
    return QStringLiteral(
               "font-family:\"%1\";font-size:%2pt;font-style:%3;font-weight:%4;color:%5;"
               "background-color:%6;")
        .arg(font.family())
        .arg(font.pointSizeF())
        .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
        .arg(font.weight())
        .arg(palette.color(QPalette::Text).name())
        .arg(palette.color(QPalette::Base).name());
}

// Editable text

void TextFieldAccessible::deleteText(int startOffset, int endOffset) {
    TextField* field = Field();
    // Checked here as well as in interface_cast, since a client may have got the editing interface
    // before the field became read-only.
    if (field->isReadOnly()) return;
    field->setSelection(startOffset, endOffset);
    field->deleteSelection();
}

void TextFieldAccessible::insertText(int offset, const QString& text) {
    TextField* field = Field();
    if (field->isReadOnly()) return;
    field->setCursorPosition(offset);
    field->insertText(text);
}

void TextFieldAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    TextField* field = Field();
    if (field->isReadOnly()) return;
    // The insertion goes over the selection, so equal offsets make this a plain insertion at that
    // place.
    field->setSelection(startOffset, endOffset);
    field->insertText(text);
}

}  // namespace kalvex::textfield
