// SPDX-License-Identifier: MIT
#include "app/dlg/win_app.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kdlg {

int CWinApp::Run() {
    // The program ends when InitInstance returns; with a loop wanted, Qt's own loop would serve.
    if (InitInstance()) return QCoreApplication::exec();
    return 0;
}

void ReuseLargeAllocations() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

bool InstallQtTranslation(QCoreApplication& app, const char* locale) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QString::fromLatin1(locale)), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kdlg
