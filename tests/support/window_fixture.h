// SPDX-License-Identifier: MIT
// The main window as every window test opens it: message boxes answered by recording them, the
// dialog created, shown and active; and closed again after each test.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/kalvex_dlg.h"
#include "dlg/message_box.h"

class WindowFixture {
  protected:
    std::unique_ptr<CKalvexDlg> dlg_;
    std::vector<kdlg::MessageRequest> messages_;  // every message box shown, in order

    // From a test's init(): QVERIFY(OpenWindow()).
    bool OpenWindow() {
        messages_.clear();
        kdlg::SetMessageResponder(
            [this](const kdlg::MessageRequest& r) { messages_.push_back(r); });
        dlg_ = std::make_unique<CKalvexDlg>();
        dlg_->Create();
        dlg_->show();
        return QTest::qWaitForWindowActive(dlg_.get());
    }
    // From a test's cleanup().
    void CloseWindow() {
        dlg_.reset();
        kdlg::SetMessageResponder(nullptr);
    }

    QWidget* Item(int id) const { return dlg_->GetDlgItem(id); }
    QString Text(int id) const { return dlg_->GetDlgItemText(id); }
};
