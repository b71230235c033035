// SPDX-License-Identifier: MIT
#include "dlg/win_app.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kalvex::dlg {

int CWinApp::Run() {
    // The program ends when InitInstance returns; with a loop wanted, Qt's own loop would serve.
    if (InitInstance()) return QCoreApplication::exec();
    return 0;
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

}  // namespace kalvex::dlg
