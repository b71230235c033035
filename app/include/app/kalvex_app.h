// SPDX-License-Identifier: MIT
// The application object: one modal run of the main window, then the program ends.
#pragma once

#include "dlg/win_app.h"

class CKalvexApp : public kdlg::CWinApp {
  public:
    bool InitInstance() override;
};
