// SPDX-License-Identifier: MIT
// The application object: one modal run of the main window, then the program ends.
#pragma once

#include "app/window_encoding.h"
#include "dlg/win_app.h"

namespace kalvex {

class CKalvexApp : public dlg::CWinApp {
  public:
    bool InitInstance() override;

    // The encoding the window starts in (kalvex --encoding); "自动" when empty.
    EncodingChoice m_encoding;
};

}  // namespace kalvex
