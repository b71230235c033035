// SPDX-License-Identifier: MIT
#include "dlg/controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <utility>

#include "textfield/clipboard.h"
#include "textfield/text_field.h"

namespace kalvex::dlg {

using textfield::ClipboardText;
using textfield::TextField;
namespace {

bool Has(const ControlTemplate& control, std::uint32_t style) {
    return (control.style & style) != 0;
}

// A single-line field whose paste leaves it as it was when the clipboard offers no text (a
// plain line edit would replace the selected number with nothing), and which, read-only, takes
// nothing from an input method either: a plain line edit tells input methods it takes input
// and inserts what they commit, read-only or not.
class LineEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnabled && isReadOnly()) return false;
        return QLineEdit::inputMethodQuery(query);
    }

  protected:
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (isReadOnly()) {
            event->ignore();
            return;
        }
        QLineEdit::inputMethodEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
            event->accept();
            Paste(QClipboard::Clipboard);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton && !isReadOnly() &&
            QGuiApplication::clipboard()->supportsSelection()) {
            deselect();
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            Paste(QClipboard::Selection);
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

  private:
    // Only what fits is taken from the clipboard: a plain line edit copies and lays out
    // megabytes pasted into it before it drops all but its maximum length.
    void Paste(QClipboard::Mode mode) {
        const std::optional<QString> offered = ClipboardText(mode);
        if (!offered) return;
        qsizetype room = maxLength() - (text().size() - selectedText().size());
        room = std::clamp<qsizetype>(room, 0, offered->size());
        if (room > 0 && room < offered->size() && offered->at(room - 1).isHighSurrogate()) --room;
        insert(offered->left(room));
        // What was left out is still on the clipboard; say so rather than cut it silently.
        if (room < offered->size()) {
            QApplication::beep();
            QToolTip::showText(mapToGlobal(QPoint(0, height())),
                               QStringLiteral("只粘贴了前 %1 个字符：这一栏放不下更多。").arg(room),
                               this);
        }
    }
};

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
    const bool readOnly = Has(control, kReadOnly);
    if (Has(control, kMultiLine)) {
        auto* field = new TextField(parent);
        field->setReadOnly(readOnly);
        field->setText(QString::fromUtf8(control.text));
        return field;
    }
    auto* edit = new LineEdit(QString::fromUtf8(control.text), parent);
    edit->setReadOnly(readOnly);
    if (Has(control, kCentred)) edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// Focus-in notifications count only moves inside the window. The window getting
// activated again (after a message box closes, or on return from another program) hands the
// focus back to the widget that had it; that is not the user moving to the control.
class FocusNotifier : public QObject {
  public:
    FocusNotifier(QObject* parent, NotifyFn notify)
        : QObject(parent), m_notify(std::move(notify)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                m_notify(Notification::kSetFocus);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    NotifyFn m_notify;
};

// A push button is the default button only while it has the focus. Qt hands the default back to
// the last button that had it when the focus moves on to a field, where Enter must mean OK.
class PushButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void focusOutEvent(QFocusEvent* event) override {
        QPushButton::focusOutEvent(event);
        if (event->reason() == Qt::PopupFocusReason) return;
        for (auto* button : window()->findChildren<QPushButton*>()) button->setDefault(false);
    }
};

}  // namespace

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent, BaseUnits units) {
    const QString text = QString::fromUtf8(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::kEdit:
            widget = CreateEdit(control, parent);
            break;
        case ControlKind::kButton:
            widget = new PushButton(text, parent);
            break;
        case ControlKind::kLabel: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case ControlKind::kGroupBox: {
            auto* box = new QGroupBox(text, parent);
            if (Has(control, kCentred)) box->setAlignment(Qt::AlignHCenter);
            // It surrounds other controls: clicks must reach them.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = box;
            break;
        }
    }
    widget->setFocusPolicy(IsTabStop(control) ? Qt::StrongFocus : Qt::NoFocus);
    widget->setGeometry(ToPixels(control.rect, units));
    return widget;
}

bool IsTabStop(const ControlTemplate& control) {
    return control.kind == ControlKind::kEdit || control.kind == ControlKind::kButton;
}

QString ControlText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* field = qobject_cast<const TextField*>(control)) return field->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control)) return box->title();
    return {};
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* field = qobject_cast<TextField*>(control)) {
        field->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        box->setTitle(text);
    }
}

void FocusAndSelectAll(QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    } else if (auto* field = qobject_cast<TextField*>(control)) {
        field->selectAll();
    }
}

void ConnectNotifications(QWidget* control, NotifyFn notify) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [notify] { notify(Notification::kClicked); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [notify] { notify(Notification::kChange); });
    } else if (auto* field = qobject_cast<TextField*>(control)) {
        QObject::connect(field, &TextField::textChanged, field,
                         [notify] { notify(Notification::kChange); });
    } else {
        return;  // labels and group boxes report nothing
    }
    control->installEventFilter(new FocusNotifier(control, std::move(notify)));
}

}  // namespace kalvex::dlg
