// SPDX-License-Identifier: MIT
// The About text carries its own version literal; it must name the project's major.minor.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "app/kalvex_dlg.h"
#include "kalvex_version.h"

using kalvex::CKalvexDlg;

namespace {

TEST(Version, AboutTextNamesTheProjectsMajorAndMinor) {
    const QString wanted =
        QStringLiteral("v%1.%2").arg(KALVEX_VERSION_MAJOR).arg(KALVEX_VERSION_MINOR);
    // "v1.0" must not match inside "v1.01" or "v11.0".
    const QRegularExpression whole(QStringLiteral("(^|[^0-9.])") +
                                   QRegularExpression::escape(wanted) +
                                   QStringLiteral("($|[^0-9])"));
    EXPECT_TRUE(whole.match(CKalvexDlg::AboutText()).hasMatch())
        << CKalvexDlg::AboutText().toStdString() << " lacks " << wanted.toStdString();
}

}  // namespace
