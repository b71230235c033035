// SPDX-License-Identifier: MIT
#include "dlg/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace kalvex::dlg {
namespace {

// Empty until a responder is set, and passing an empty one to SetMessageResponder brings real
// boxes back.
MessageResponder& Responder() {
    static MessageResponder responder;
    return responder;
}

// ExecMessageBox never consults the responder, so a responder may call it to open a real box
// without recursing into itself.
MessageAnswer Answer(const MessageRequest& request) {
    if (Responder()) return Responder()(request);
    return ExecMessageBox(request);
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kWarning:
            return QMessageBox::Warning;
        case MessageIcon::kQuestion:
            return QMessageBox::Question;
        case MessageIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

void ShowMessage(const MessageRequest& request) {
    MessageRequest ok = request;
    ok.buttons = MessageButtons::kOk;
    Answer(ok);
}

bool AskYesNo(MessageRequest request) {
    request.buttons = MessageButtons::kYesNo;
    request.icon = MessageIcon::kQuestion;
    // A responder that answers kOk here counts as No.
    return Answer(request) == MessageAnswer::kYes;
}

MessageAnswer ExecMessageBox(const MessageRequest& request,
                             const std::function<void()>& whileOpen) {
    const bool question = request.buttons == MessageButtons::kYesNo;
    QMessageBox box(BoxIcon(request.icon), request.title, request.text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.owner);
    QAbstractButton* const yes = question ? box.button(QMessageBox::Yes) : nullptr;
    if (question) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    if (whileOpen) {
        // The zero timer fires only once exec() runs the event loop, when the box is up. Capturing
        // by reference works because exec() blocks while both objects live.
        QTimer::singleShot(0, &box, [&box, &whileOpen] {
            whileOpen();
            if (!box.isVisible()) return;  // whileOpen answered it
            if (auto* button = box.defaultButton()) {
                button->click();
            } else {
                // Only the question sets a default button, so an OK box gets null above and is
                // closed here.
                box.accept();
            }
        });
    }
    box.exec();
    // Returns before clickedButton() is read, since accept() closes the box without a click.
    if (!question) return MessageAnswer::kOk;
    // Escape counts as the No button, so closing the box that way gives kNo.
    return box.clickedButton() == yes ? MessageAnswer::kYes : MessageAnswer::kNo;
}

}  // namespace kalvex::dlg
