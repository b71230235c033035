// SPDX-License-Identifier: MIT
// The toolkit widgets behind template controls. Everything else in the dialog layer reaches a
// control's text, focus and notifications through these functions only, so a control can be
// swapped for another widget here without touching the dialogs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "dlg/dialog_template.h"
#include "dlg/dialog_units.h"

namespace kalvex::dlg {

enum class Notification {
    kClicked,   // a button was pressed
    kChange,    // an edit's text changed, by the user or by the program
    kSetFocus,  // the focus moved to the control within its window
};

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent, BaseUnits units);

// Edits and buttons take the focus with Tab; labels and group boxes never take it.
bool IsTabStop(const ControlTemplate& control);

QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

// Focus to the control with its whole text selected, as after a failed validation.
void FocusAndSelectAll(QWidget* control);

using NotifyFn = std::function<void(Notification)>;
void ConnectNotifications(QWidget* control, NotifyFn notify);

}  // namespace kalvex::dlg
