// SPDX-License-Identifier: MIT
// What a screen reader sees of a TextField: an editable-text object with the text interface
// (and the editable-text interface when the field is editable). It reads and edits the field
// through the field's public interface; the field knows nothing of it (it raises its events
// through QAccessible itself), and Qt asks the factory installed here for each field's interface.
#pragma once

#include <QAccessibleWidget>
#include <QString>

namespace kalvex::textfield {

class TextField;

class TextFieldAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
  public:
    explicit TextFieldAccessible(TextField* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    // Text. Offsets are characters of the field's text (UTF-16 code units), as Qt counts them.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    // Characters, words and sentences as QTextBoundaryFinder finds them, paragraphs between line
    // breaks (the break included), lines as the field shows its rows; all found from the text
    // around the offset, never from a pass over a long text.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Editable text: edits made through the field, so that they undo and notify as typing does.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    enum class Direction { kBefore, kAt, kAfter };

    TextField* Field() const;
    QString Item(Direction direction, int offset, QAccessible::TextBoundaryType boundaryType,
                 int* startOffset, int* endOffset) const;
};

}  // namespace kalvex::textfield
