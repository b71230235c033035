// SPDX-License-Identifier: MIT
#include "app/kalvex_app.h"

#include "app/kalvex_dlg.h"

namespace kalvex {

bool CKalvexApp::InitInstance() {
    dlg::CWinApp::InitInstance();
    CKalvexDlg dlg;
    dlg.m_encoding = m_encoding;
    m_pMainWnd = &dlg;
    dlg.DoModal();  // how it was closed makes no difference
    m_pMainWnd = nullptr;
    return false;  // no message loop: the program ends here
}

}  // namespace kalvex
