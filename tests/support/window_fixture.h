// SPDX-License-Identifier: MIT
// The main window as every window test opens it: message boxes answered by recording them (and
// questions with m_answer), the dialog created, shown and active; and closed again after each
// test.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/kalvex_dlg.h"
#include "dlg/message_box.h"

class WindowFixture {
  protected:
    std::unique_ptr<kalvex::CKalvexDlg> m_dlg;
    std::vector<kalvex::dlg::MessageRequest> m_messages;  // every message box shown, in order
    kalvex::dlg::MessageAnswer m_answer = kalvex::dlg::MessageAnswer::kYes;  // to every question

    // From a test's init(): QVERIFY(OpenWindow()).
    bool OpenWindow() {
        m_messages.clear();
        m_answer = kalvex::dlg::MessageAnswer::kYes;
        kalvex::dlg::SetMessageResponder([this](const kalvex::dlg::MessageRequest& r) {
            m_messages.push_back(r);
            return m_answer;
        });
        m_dlg = std::make_unique<kalvex::CKalvexDlg>();
        // Decoded bytes that are not UTF-8 are read as the window's own language writes them,
        // whatever the language of the machine running the tests.
        m_dlg->m_localeEncoding = *kalvex::codepage::EncodingForCodePage(936);
        m_dlg->Create();
        m_dlg->show();
        // (On Wayland Qt cannot ask for the focus: the compositor gives it once the window maps.)
        return QTest::qWaitForWindowExposed(m_dlg.get()) &&
               QTest::qWaitFor([this] { return QApplication::activeWindow() == m_dlg.get(); });
    }
    // From a test's cleanup().
    void CloseWindow() {
        m_dlg.reset();
        kalvex::dlg::SetMessageResponder(nullptr);
    }

    QWidget* Item(int id) const { return m_dlg->GetDlgItem(id); }
    QString Text(int id) const { return m_dlg->GetDlgItemText(id); }
};
