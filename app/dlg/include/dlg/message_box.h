// SPDX-License-Identifier: MIT
// Message boxes behind one function, so that tests can answer them without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kalvex::dlg {

enum class MessageIcon { kNone, kWarning };

struct MessageRequest {
    QWidget* owner = nullptr;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::kNone;
};

// Shows a modal box with a single OK button and returns when it is closed.
void ShowMessage(const MessageRequest& request);

// While set, ShowMessage hands every request to the responder instead of opening a box.
using MessageResponder = std::function<void(const MessageRequest&)>;
void SetMessageResponder(MessageResponder responder);

// Runs a real modal box. With `whileOpen`, calls it once the box is up and then closes the box:
// lets a responder reproduce a box's side effects, such as the focus returning to the owner.
void ExecMessageBox(const MessageRequest& request, const std::function<void()>& whileOpen = {});

}  // namespace kalvex::dlg
