// SPDX-License-Identifier: MIT
// A dialog built from a template table, with a message map, field exchange and the usual
// OK/Cancel handling (Enter in a single-line field, Escape, the close box).
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <map>
#include <span>

#include "dlg/controls.h"
#include "dlg/data_exchange.h"
#include "dlg/dialog_template.h"

namespace kalvex::dlg {

class CDialogEx;
class PromptFocusKeeper;
using Handler = void (CDialogEx::*)();

struct MessageMapEntry {
    Notification code;
    int controlId;
    Handler handler;
};

// Binds a member handler of a dialog class to a (notification, control) pair.
template <class Dialog>
MessageMapEntry MapEntry(Notification code, int controlId, void (Dialog::*handler)()) {
    return {code, controlId, static_cast<Handler>(handler)};
}

// The prompt a read exchange shows for a field that does not hold an integer.
inline constexpr const char* kIntegerPrompt = "请输入一个整数。";
// The message for any other failure of an exchange.
inline constexpr const char* kInternalErrorMessage = "出现内部应用程序错误。";

class CDialogEx : public QDialog {
  public:
    // The template must outlive the dialog (templates are static data).
    explicit CDialogEx(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CDialogEx() override;

    // Builds the controls and runs OnInitDialog; later calls do nothing.
    void Create();
    // Create, then runs the dialog modally; returns QDialog::Accepted or Rejected.
    int DoModal();

    // true: controls to members, validating; returns false if a field failed.
    // false: members to controls. Control notifications are held back throughout.
    bool UpdateData(bool saveAndValidate = true);
    bool InExchange() const { return m_exchangeDepth > 0; }

    QWidget* GetDlgItem(int controlId) const;
    QString GetDlgItemText(int controlId) const;
    void SetDlgItemText(int controlId, const QString& text);

    // The executable's file name: the title of the layer's message boxes.
    static QString AppName();

  protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Writes the members to the controls. Returning true puts the focus on the first tab stop.
    virtual bool OnInitDialog();
    virtual std::span<const MessageMapEntry> GetMessageMap() const;
    virtual void OnOK();
    virtual void OnCancel();

    // Hides the window and cuts its controls off from the dialog; a derived dialog calls it first
    // in its destructor. Hiding a window ends a pending composition, and the commit edits a
    // field: it must reach handlers and members that still exist, and nothing after it may.
    void DestroyWindow();

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void setVisible(bool visible) override;

  private:
    void Notify(Notification code, int controlId);
    void CenterOnPrimaryScreen();

    const DialogTemplate* m_template;
    std::map<int, QWidget*> m_controls;
    int m_exchangeDepth = 0;
    bool m_created = false;
    bool m_destroyed = false;
    PromptFocusKeeper* m_promptFocus = nullptr;  // made with the first prompt
};

// The icon resource with this id.
QIcon LoadIcon(int resourceId);

}  // namespace kalvex::dlg
