#include <QApplication>

#include "app/dlg/win_app.h"
#include "app/kalvex_app.h"
#include "cipher/key_stream.h"

int main(int argc, char* argv[]) {
    kdlg::ReuseLargeAllocations();
    QApplication qtApp(argc, argv);
    kdlg::InstallQtTranslation(qtApp, "zh_CN");  // message-box buttons in the window's language
    CKalvexApp theApp;
    kalvex::BuildKeyAlphabet();
    return theApp.Run();
}
