// SPDX-License-Identifier: MIT
#include "dlg/dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "dlg/message_box.h"

namespace kalvex::dlg {
namespace {

Qt::WindowFlags WindowFlagsFor(std::uint32_t style) {
    // A top-level window rather than a dialog window, so that it gets its own taskbar entry.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style & kDlgCaption) flags |= Qt::WindowTitleHint;
    if (style & kDlgSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kDlgMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style & kDlgMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Each label names the edit to its right on its row (the nearest edit whose height holds the
// label's middle), so that a screen reader reads the label as the field's name.
void SetLabelBuddies(const std::vector<std::pair<const ControlTemplate*, QWidget*>>& controls) {
    using kalvex::dlg::ControlKind;
    for (const auto& [label, labelWidget] : controls) {
        auto* qlabel = qobject_cast<QLabel*>(labelWidget);
        if (label->kind != ControlKind::kLabel || !qlabel) continue;
        const int middle2 = 2 * label->rect.y + label->rect.height;  // twice, in whole units
        QWidget* buddy = nullptr;
        int buddyX = 0;
        for (const auto& [edit, editWidget] : controls) {
            const auto& r = edit->rect;
            if (edit->kind != ControlKind::kEdit || r.x <= label->rect.x || 2 * r.y > middle2 ||
                middle2 > 2 * (r.y + r.height))
                continue;
            if (!buddy || r.x < buddyX) {
                buddy = editWidget;
                buddyX = r.x;
            }
        }
        if (buddy) qlabel->setBuddy(buddy);
    }
}

class ExchangeScope {
  public:
    explicit ExchangeScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ExchangeScope() { --m_depth; }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

  private:
    int& m_depth;
};

}  // namespace

// Qt ends a composition before it moves the focus, so a prompt that the commit brings up puts
// the focus on its field first, and Qt then completes the move it had started. The field that
// had the focus hears of that move (FocusAboutToChange) though it no longer has it: the move is
// undone as soon as it is made, and the field it passes through is not told it got the focus.
class PromptFocusKeeper : public QObject {
  public:
    explicit PromptFocusKeeper(QObject* parent) : QObject(parent) {}

    // `target` took the focus from `before` for a prompt.
    void Watch(QWidget* before, QWidget* target) {
        Disarm();
        if (m_before) m_before->removeEventFilter(this);
        m_before = before != target ? before : nullptr;
        m_target = target;
        if (m_before) m_before->installEventFilter(this);
    }
    // Between the move Qt completes and its undoing.
    bool Undoing() const { return m_armed; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusAboutToChange) {
            if (watched == m_before) {
                m_before->removeEventFilter(this);
                m_before = nullptr;
                // (The window's own: it may not be active again yet after the box.)
                if (m_target && m_target->window()->focusWidget() == m_target) Arm();
            } else if (m_armed && watched == m_target) {
                Disarm();  // Qt's move ended on the target after all; this one is the user's
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Arm() {
        m_armed = true;
        m_target->installEventFilter(this);
        m_moved = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            const QPointer<QWidget> target = m_target;
            Disarm();
            if (target && now != target) FocusAndSelectAll(target);
        });
    }
    void Disarm() {
        if (!m_armed) return;
        m_armed = false;
        disconnect(m_moved);
        if (m_target) m_target->removeEventFilter(this);
    }

    QPointer<QWidget> m_before;
    QPointer<QWidget> m_target;
    bool m_armed = false;
    QMetaObject::Connection m_moved;
};

CDialogEx::CDialogEx(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(&dialogTemplate) {}

CDialogEx::~CDialogEx() {
    // QDialog's destructor hides a window still shown; no notification may reach this dialog's
    // handlers from there.
    m_destroyed = true;
}

void CDialogEx::DestroyWindow() {
    hide();
    m_destroyed = true;
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void CDialogEx::Create() {
    if (m_created) return;
    m_created = true;

    const QFont font = DialogFont(m_template->fontPointSize);
    setFont(font);
    const BaseUnits units = ComputeBaseUnits(font);
    setWindowTitle(QString::fromUtf8(m_template->caption));
    setWindowFlags(WindowFlagsFor(m_template->style));
    setSizeGripEnabled(false);

    std::vector<QWidget*> groupBoxes;
    std::vector<std::pair<const ControlTemplate*, QWidget*>> placed;
    QWidget* firstTabStop = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const auto& control : m_template->controls) {
        QWidget* widget = CreateControl(control, this, units);
        placed.emplace_back(&control, widget);
        if (control.id != IDC_STATIC) {
            m_controls[control.id] = widget;
            ConnectNotifications(widget,
                                 [this, id = control.id](Notification code) { Notify(code, id); });
        }
        if (control.kind == ControlKind::kGroupBox) groupBoxes.push_back(widget);
        if (IsTabStop(control)) {
            if (previousTabStop) {
                setTabOrder(previousTabStop, widget);
            } else {
                firstTabStop = widget;
            }
            previousTabStop = widget;
        }
    }
    SetLabelBuddies(placed);
    // Group boxes only frame their neighbours: keep them beneath everything else.
    for (QWidget* box : groupBoxes) box->lower();

    // The template gives the client area; controls keep their places when the window is resized.
    resize(ToPixels(m_template->width, m_template->height, units));

    if (OnInitDialog() && firstTabStop) firstTabStop->setFocus(Qt::OtherFocusReason);
    CenterOnPrimaryScreen();
}

int CDialogEx::DoModal() {
    Create();
    return exec();
}

bool CDialogEx::UpdateData(bool saveAndValidate) {
    ExchangeScope scope(m_exchangeDepth);
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (...) {
        ShowMessage(
            {this, AppName(), QString::fromUtf8(kInternalErrorMessage), MessageIcon::kWarning});
        return false;
    }
    const auto failed = exchange.FailedControl();
    if (!failed) return true;
    // Before the box, which takes the focus while it shows.
    QWidget* const before = QApplication::focusWidget();
    ShowMessage({this, AppName(), QString::fromUtf8(kIntegerPrompt), MessageIcon::kWarning});
    if (QWidget* control = GetDlgItem(*failed)) {
        FocusAndSelectAll(control);
        if (!m_promptFocus) m_promptFocus = new PromptFocusKeeper(this);
        m_promptFocus->Watch(before, control);
    }
    return false;
}

QWidget* CDialogEx::GetDlgItem(int controlId) const {
    const auto it = m_controls.find(controlId);
    return it == m_controls.end() ? nullptr : it->second;
}

QString CDialogEx::GetDlgItemText(int controlId) const {
    const QWidget* control = GetDlgItem(controlId);
    if (!control) throw std::out_of_range("no control with id " + std::to_string(controlId));
    return ControlText(control);
}

void CDialogEx::SetDlgItemText(int controlId, const QString& text) {
    QWidget* control = GetDlgItem(controlId);
    if (!control) throw std::out_of_range("no control with id " + std::to_string(controlId));
    SetControlText(control, text);
}

QString CDialogEx::AppName() { return QCoreApplication::applicationName(); }

void CDialogEx::DoDataExchange(CDataExchange*) {}

bool CDialogEx::OnInitDialog() {
    UpdateData(false);
    return true;
}

std::span<const MessageMapEntry> CDialogEx::GetMessageMap() const { return {}; }

void CDialogEx::OnOK() {
    if (UpdateData(true)) accept();
}

void CDialogEx::OnCancel() { QDialog::reject(); }

void CDialogEx::keyPressEvent(QKeyEvent* event) {
    // Only keys the focused control did not take arrive here: Enter from a single-line field
    // (multi-line fields and buttons keep it) is the OK key. No button is a default button.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape ends in reject()
}

void CDialogEx::reject() { OnCancel(); }

void CDialogEx::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Showing a QDialog makes its first push button the default; no button is one until it
    // takes the focus.
    if (!visible || qobject_cast<QPushButton*>(focusWidget())) return;
    for (auto* button : findChildren<QPushButton*>()) button->setDefault(false);
}

void CDialogEx::Notify(Notification code, int controlId) {
    // Text set and focus moved by an exchange are the program's own doing, not the user's.
    if (InExchange() || m_destroyed) return;
    if (code == Notification::kSetFocus && m_promptFocus && m_promptFocus->Undoing()) return;
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.code == code && entry.controlId == controlId) {
            (this->*entry.handler)();
            return;
        }
    }
}

void CDialogEx::CenterOnPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size().expandedTo(this->size());
    // Centred; a window larger than the area keeps its top-left corner inside it.
    int x = area.x() + (area.width() - size.width()) / 2;
    int y = area.y() + (area.height() - size.height()) / 2;
    x = std::max(area.left(), std::min(x, area.right() + 1 - size.width()));
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - size.height()));
    move(x, y);
}

QIcon LoadIcon(int resourceId) { return QIcon(QStringLiteral(":/icons/%1.png").arg(resourceId)); }

}  // namespace kalvex::dlg
