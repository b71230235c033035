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
    std::unique_ptr<kalvex::CKalvexDlg> dlg_;
    std::vector<kalvex::dlg::MessageRequest> messages_;  // every message box shown, in order

    // From a test's init(): QVERIFY(OpenWindow()).
    bool OpenWindow() {
        messages_.clear();
        kalvex::dlg::SetMessageResponder(
            [this](const kalvex::dlg::MessageRequest& r) { messages_.push_back(r); });
        dlg_ = std::make_unique<kalvex::CKalvexDlg>();
        dlg_->Create();
        dlg_->show();
        return QTest::qWaitForWindowActive(dlg_.get());
    }
    // From a test's cleanup().
    void CloseWindow() {
        dlg_.reset();
        kalvex::dlg::SetMessageResponder(nullptr);
    }

    QWidget* Item(int id) const { return dlg_->GetDlgItem(id); }
    QString Text(int id) const { return dlg_->GetDlgItemText(id); }
};
