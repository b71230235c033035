// SPDX-License-Identifier: MIT
#include "fallback_fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QSet>
#include <QString>
#include <QTextLayout>
#include <QTimer>

namespace kalvex::textfield {
namespace {

// Long enough for the window to have drawn itself first, short of anyone's first key.
constexpr int kDelayMs = 300;

// The scripts this window's users type, each beside U+1F10D (a circled zero with a slash, a
// recent symbol that the fonts systems ship do not hold, of no script of its own, so that it
// joins the letter's run).
const QString& Sample() {
    static const QString sample = QStringLiteral("a\U0001F10D \u4E2D\U0001F10D");
    return sample;
}

void Learn(const QFont& font) {
    QTextLayout layout(Sample(), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

}  // namespace

void LearnFallbackFontsSoon(const QFont& font) {
    static QSet<QString> learnt;
    if (!QCoreApplication::instance() || learnt.contains(font.key())) return;
    learnt.insert(font.key());
    QTimer::singleShot(kDelayMs, QCoreApplication::instance(), [font] { Learn(font); });
}

}  // namespace kalvex::textfield
