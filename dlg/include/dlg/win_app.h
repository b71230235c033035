// SPDX-License-Identifier: MIT
// The application object: runs InitInstance once and ends; there is no loop of its own.
#pragma once

class QCoreApplication;
class QWidget;

namespace kalvex::dlg {

class CWinApp {
  public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returns false when the application needs no message loop, as a modal-dialog program does.
    virtual bool InitInstance() { return true; }

    // Calls InitInstance; returns the process exit code.
    int Run();

    QWidget* m_pMainWnd = nullptr;
};

// Loads Qt's own translation for `locale`, so that standard buttons speak the window's language.
// Returns false if it is not installed; the buttons then stay in English.
bool InstallQtTranslation(QCoreApplication& app, const char* locale);

}  // namespace kalvex::dlg
