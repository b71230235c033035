// SPDX-License-Identifier: MIT
// The application object: one modal run of the main window, then the program ends.
#pragma once

#include "dlg/win_app.h"

namespace kalvex {

class CKalvexApp : public dlg::CWinApp {
  public:
    bool InitInstance() override;
};

}  // namespace kalvex
