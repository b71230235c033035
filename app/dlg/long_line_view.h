// A multi-line text field for long texts the program writes: a Base64 line of megabytes, a
// decoded text. It wraps anywhere at the field's width from a per-character advance table and
// lays out only as far as it shows, finishing the rest in small slices from the event loop; so a
// new text costs a pass over its characters at most, never a text layout of the whole. It keeps
// the exact text: selection and copy give the unbroken line. When editable it offers simple
// editing (typing, paste, cut, delete, backspace, Enter) with undo and redo.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QString>
#include <QTextOption>
#include <array>
#include <vector>

namespace kdlg {

class LongLineView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit LongLineView(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // New text, caret and scroll position at the start, undo history cleared; emits textChanged.
    void setText(const QString& text);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // What the field always does: breaks anywhere, and Tab moves the focus.
    QTextOption::WrapMode wordWrapMode() const { return QTextOption::WrapAnywhere; }
    bool tabChangesFocus() const { return true; }

    qsizetype cursorPosition() const { return m_cursor; }
    // Moves the caret; with keepAnchor the selection stretches from the anchor to it.
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    bool hasSelectedText() const { return m_cursor != m_anchor; }
    QString selectedText() const;
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const { return !m_undo.empty(); }

    // The rows as laid out for the current width, every row given by the index of its first
    // character; rows end where the next begins. Lays out the whole text.
    std::vector<qsizetype> rowStarts();
    // The text area's width in pixels and the advance the layout gives each character there.
    qreal textWidth() const;
    qreal advance(qsizetype position) const;
    int firstVisibleRow() const;
    int visibleRows() const;

  signals:
    void textChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Edit {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
        bool typed;  // typed text, which the next typed character may join
    };

    // Characters the layout advances over at one step: a surrogate pair is one.
    qsizetype StepAt(qsizetype position) const;
    // In 1/64 pixel, as the font engine measures: whole numbers keep the layout loop quick.
    qint32 AdvanceOf(qsizetype position, qsizetype step) const;
    void ResetMetrics();
    void Relayout();
    // Extends the layout from its last known row; stops after `budget` characters, or once the
    // row `row` is known, or the character `position` has a row.
    void LayoutSome(qsizetype budget, qsizetype row, qsizetype position);
    void LayoutToRow(qsizetype row);
    void LayoutToPosition(qsizetype position);
    void DropRowsFrom(qsizetype position);
    bool LayoutComplete() const { return m_laidOut >= m_text.size() && m_layoutClosed; }
    qsizetype RowOf(qsizetype position);
    qsizetype RowEnd(qsizetype row);  // lays out as needed
    qsizetype LastRow();              // lays out everything
    qsizetype EstimatedRows() const;
    void UpdateScrollBar();
    int LineHeight() const;
    QRectF TextArea() const;
    qsizetype HitTest(QPointF point);
    qreal XOf(qsizetype row, qsizetype position);
    // Where the caret can go last in the row from `start` to `end`: before its line break.
    qsizetype ContentEnd(qsizetype start, qsizetype end) const;
    void EnsureCursorVisible();
    // Caret on, blinking from now while the field has the focus.
    void ShowCaret();
    void MoveByRows(qsizetype rows, bool keepAnchor);

    void Replace(qsizetype start, qsizetype end, const QString& inserted, bool recordUndo = true,
                 bool typed = false);
    void InsertText(const QString& inserted, bool typed = false);
    void DeleteSelection();

    QString m_text;
    bool m_readOnly = false;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;

    // Row starts known so far; the layout has placed every character before m_laidOut, and the
    // last row (starting at m_rows.back()) is still open unless m_layoutClosed.
    std::vector<qsizetype> m_rows{0};
    qsizetype m_laidOut = 0;
    qint64 m_rowX = 0;  // advance of the open row so far, 1/64 pixel
    bool m_layoutClosed = false;
    qint64 m_layoutWidth = 0;  // 1/64 pixel
    QBasicTimer m_layoutTimer;

    std::array<qint32, 128> m_asciiAdvance{};        // tab and line breaks included
    std::array<qint32, 128> m_blockAdvance{};        // the same, but no row has room for a break
    mutable std::vector<qint32> m_bmpAdvance;        // -1 until measured
    mutable QHash<char32_t, qint32> m_advanceCache;  // beyond the basic plane

    QBasicTimer m_blinkTimer;
    bool m_caretShown = true;
    bool m_dragging = false;
    qreal m_preferredX = -1;  // kept across up/down moves
};

}  // namespace kdlg
