// SPDX-License-Identifier: MIT
#include "dlg/message_box.h"

#include <QMessageBox>
#include <QTimer>
#include <utility>

namespace kalvex::dlg {
namespace {

// Sends each message to one replaceable handler shared by the whole program, or shows a modal box
// while that handler is empty.
MessageResponder& Responder() {
    static MessageResponder responder;
    return responder;
}

}  // namespace

// Setting an empty responder brings the message box back.
void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

void ShowMessage(const MessageRequest& request) {
    if (Responder()) {
        Responder()(request);
        return;
    }
    ExecMessageBox(request);
}

void ExecMessageBox(const MessageRequest& request, const std::function<void()>& whileOpen) {
    QMessageBox box(
        request.icon == MessageIcon::kWarning ? QMessageBox::Warning : QMessageBox::NoIcon,
        request.title, request.text, QMessageBox::Ok, request.owner);
    if (whileOpen) {
        // The zero timer can fire only once exec() runs the event loop, so whileOpen runs during
        // exec() and accept() then ends it; both captured references outlive that call.
        QTimer::singleShot(0, &box, [&box, &whileOpen] {
            whileOpen();
            box.accept();
        });
    }
    box.exec();
}

}  // namespace kalvex::dlg
