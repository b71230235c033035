// SPDX-License-Identifier: MIT
// Message boxes behind one function, so that tests can answer them without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kalvex::dlg {

enum class MessageIcon { kNone, kWarning, kQuestion };
enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };

struct MessageRequest {
    QWidget* owner = nullptr;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::kNone;
    MessageButtons buttons = MessageButtons::kOk;
};

// Shows a modal box with a single OK button and returns when it is closed.
void ShowMessage(const MessageRequest& request);

// Shows a modal box with Yes (the default button) and No, and the question icon; true for Yes.
// Closing the box any other way (Escape, the close box) answers No.
bool AskYesNo(MessageRequest request);

// While set, ShowMessage and AskYesNo hand every request to the responder instead of opening a
// box; its answer stands for the button clicked (for a box with OK alone it is not read).
using MessageResponder = std::function<MessageAnswer(const MessageRequest&)>;
void SetMessageResponder(MessageResponder responder);

// Runs a real modal box and returns the button clicked. With `whileOpen`, calls it once the box
// is up and then, unless it closed the box itself, clicks the default button: lets a responder
// reproduce a box's side effects, such as the focus returning to the owner.
MessageAnswer ExecMessageBox(const MessageRequest& request,
                             const std::function<void()>& whileOpen = {});

}  // namespace kalvex::dlg
