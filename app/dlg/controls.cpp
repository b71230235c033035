/*
 * Turns control templates into Qt widgets and gives the dialog code one way to read, fill, focus
 * and listen to them, whatever the widget's class. CreateControl picks the widget by kind and
 * leaves edit fields to CreateEdit, which chooses among three classes by style. The functions
 * after it find the class again by casting, so a new widget class needs a branch in those that
 * should support it. MultiLineEdit keeps a plain copy of its text, patched as the document
 * changes, and ControlText reads that copy instead of building the text anew.
 */
#include "app/dlg/controls.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "app/dlg/long_line_view.h"

namespace kdlg {
namespace {

using kalvex::res::ControlKind;
using kalvex::res::ControlTemplate;

bool Has(const ControlTemplate& control, std::uint32_t style) {
    return (control.style & style) != 0;
}

// The long text style counts only together with the multi-line one; without the latter the result
// is a QLineEdit whatever else is set.
QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
    const bool readOnly = Has(control, kalvex::res::kReadOnly);
    if (Has(control, kalvex::res::kMultiLine) && Has(control, kalvex::res::kLongText)) {
        auto* view = new LongLineView(parent);
        view->setReadOnly(readOnly);
        view->setText(QString::fromUtf8(control.text));
        return view;
    }
    if (Has(control, kalvex::res::kMultiLine)) {
        auto* edit = new MultiLineEdit(parent);
        edit->setReadOnly(readOnly);
        if (readOnly) {
            // setReadOnly sets the interaction flags itself, so these must come after it. They add
            // selecting with the keyboard to selecting with the mouse.
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        edit->setPlainText(QString::fromUtf8(control.text));
        return edit;
    }
    auto* edit = new QLineEdit(QString::fromUtf8(control.text), parent);
    edit->setReadOnly(readOnly);
    if (Has(control, kalvex::res::kCentred)) edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// Focus-in notifications count only moves inside the window. The window getting
// activated again (after a message box closes, or on return from another program) hands the
// focus back to the widget that had it; that is not the user moving to the control.
class FocusNotifier : public QObject {
  public:
    FocusNotifier(QObject* parent, NotifyFn notify) : QObject(parent), notify_(std::move(notify)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Moves by Tab, by mouse and by FocusAndSelectAll have other reasons and are reported.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                notify_(Notification::SetFocus);
            }
        }
        // The base class returns false, so the event still reaches the control.
        return QObject::eventFilter(watched, event);
    }

  private:
    NotifyFn notify_;
};

// A push button is the default button only while it has the focus. Qt hands the default back to
// the last button that had it when the focus moves on to a field, where Enter must mean OK.
class PushButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    // The buttons are cleared after the base class has done its own default handling, so that this
    // has the last word. A popup such as a context menu borrows the focus for a moment, and the
    // default stays as it was.
    void focusOutEvent(QFocusEvent* event) override {
        QPushButton::focusOutEvent(event);
        if (event->reason() == Qt::PopupFocusReason) return;
        for (auto* button : window()->findChildren<QPushButton*>()) button->setDefault(false);
    }
};

}  // namespace

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // Connected first, so the kept text is up to date before anyone else hears of the change.
    connect(document(), &QTextDocument::contentsChange, this, &MultiLineEdit::PatchText);
}

// `from` and `removed` describe the kept text, which is still the old one, while `added` describes
// the document, which has already changed. A patch copies just the added piece instead of the
// whole document.
void MultiLineEdit::PatchText(int from, int removed, int added) {
    // Nothing is kept until Text is first called, so a field that nobody reads costs nothing here.
    if (!m_textValid) return;
    // A document holding "abc" counts 4 characters, so the length compared is 3.
    const qsizetype length = document()->characterCount() - 1;  // without the final separator
    if (from < 0 || from + removed > m_text.size() || from + added > length) {
        m_textValid = false;  // the edit reaches the document's end marker: build it anew
        m_text.clear();
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(from + added, QTextCursor::KeepAnchor);
    QString piece = cursor.selectedText();
    // As toPlainText gives them: block and line breaks as \n, no-break spaces as spaces.
    for (QChar& c : piece) {
        // Each replacement is one character for one, so positions in the copy keep matching those
        // in the document.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\ufdd0' ||
            c == u'\ufdd1') {
            c = u'\n';
        } else if (c == QChar::Nbsp) {
            c = u' ';
        }
    }
    m_text.replace(from, removed, piece);
    // A last check on the patch: if the lengths disagree, the copy is dropped and Text builds it
    // again from the document.
    if (m_text.size() != length) {
        m_textValid = false;
        m_text.clear();
    }
}

// The reference is to the kept copy, whose contents the next edit changes or clears; take a copy
// of the string to hold it longer.
const QString& MultiLineEdit::Text() const {
    if (!m_textValid) {
        m_text = toPlainText();
        m_textValid = true;
    }
    return m_text;
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && isReadOnly()) {
        event->accept();  // ignored, but never passed on to the dialog
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The parent owns the new widget. The template's rectangle is in dialog units, which `units` turns
// into pixels.
QWidget* CreateControl(const ControlTemplate& control, QWidget* parent, BaseUnits units) {
    const QString text = QString::fromUtf8(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Edit:
            widget = CreateEdit(control, parent);
            break;
        case ControlKind::Button:
            widget = new PushButton(text, parent);
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case ControlKind::GroupBox: {
            auto* box = new QGroupBox(text, parent);
            if (Has(control, kalvex::res::kCentred)) box->setAlignment(Qt::AlignHCenter);
            // It surrounds other controls: clicks must reach them.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = box;
            break;
        }
    }
    // Labels and group boxes never take the focus, neither by Tab nor by a click.
    widget->setFocusPolicy(IsTabStop(control) ? Qt::StrongFocus : Qt::NoFocus);
    widget->setGeometry(ToPixels(control.rect, units));
    return widget;
}

bool IsTabStop(const ControlTemplate& control) {
    return control.kind == ControlKind::Edit || control.kind == ControlKind::Button;
}

// A null pointer or a widget of another class gives an empty string, since every cast then fails.
QString ControlText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* view = qobject_cast<const LongLineView*>(control)) return view->text();
    if (auto* edit = dynamic_cast<const MultiLineEdit*>(control)) return edit->Text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control)) return box->title();
    return {};
}

// Filling a field can itself send a Change notification. LongLineView sends one even when the text
// is the same, while QLineEdit sends none then.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* view = qobject_cast<LongLineView*>(control)) {
        view->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        edit->setPlainText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        box->setTitle(text);
    }
}

void FocusAndSelectAll(QWidget* control) {
    // This reason passes the check in FocusNotifier, so moving the focus from code is reported
    // like a move by the user.
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    } else if (auto* view = qobject_cast<LongLineView*>(control)) {
        view->selectAll();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        edit->selectAll();
    }
}

// Call it once per control: a second call adds another connection and another filter, and
// everything is then reported twice.
void ConnectNotifications(QWidget* control, NotifyFn notify) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [notify] { notify(Notification::Clicked); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [notify] { notify(Notification::Change); });
    } else if (auto* view = qobject_cast<LongLineView*>(control)) {
        QObject::connect(view, &LongLineView::textChanged, view,
                         [notify] { notify(Notification::Change); });
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                         [notify] { notify(Notification::Change); });
    } else {
        return;  // labels and group boxes report nothing
    }
    // The lambdas above hold their own copies, so `notify` can be moved here at the end. The
    // control is the filter's parent and the connections' context, so both go when it does.
    control->installEventFilter(new FocusNotifier(control, std::move(notify)));
}

}  // namespace kdlg
