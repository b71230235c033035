// SPDX-License-Identifier: MIT
// Built into each test program that uses it, as a plugin linked in rather than loaded.
#define QT_STATICPLUGIN
#include "fake_input_method.h"

#include <qpa/qplatforminputcontextplugin_p.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QtPlugin>

namespace kalvex::test {
namespace {

constexpr char kKey[] = "kalvex-test";
FakeInputMethod* g_instance = nullptr;

void SendToFocus(QInputMethodEvent* event) {
    if (QObject* focus = QGuiApplication::focusObject()) QCoreApplication::sendEvent(focus, event);
}

}  // namespace

class FakeInputMethodPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "fake_input_method.json")

  public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override {
        return key == QLatin1String(kKey) ? new FakeInputMethod : nullptr;
    }
};

void UseFakeInputMethod() { qputenv("QT_IM_MODULE", kKey); }

FakeInputMethod::FakeInputMethod() { g_instance = this; }

FakeInputMethod::~FakeInputMethod() {
    if (g_instance == this) g_instance = nullptr;
}

FakeInputMethod* FakeInputMethod::Instance() { return g_instance; }

void FakeInputMethod::Compose(const QString& preedit) {
    m_preedit = preedit;
    QInputMethodEvent event(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, {}}});
    SendToFocus(&event);
}

void FakeInputMethod::commit() {
    if (!m_commitsOnRequest || m_preedit.isEmpty()) return;
    QInputMethodEvent event;
    event.setCommitString(m_preedit);
    ++m_commits;
    // As ibus does, the composition is let go of only once the commit has been delivered: a
    // commit asked for meanwhile (by whatever the first one set off) sends it again.
    SendToFocus(&event);
    m_preedit.clear();
}

void FakeInputMethod::invokeAction(QInputMethod::Action action, int) {
    if (action == QInputMethod::Click) commit();
}

}  // namespace kalvex::test

Q_IMPORT_PLUGIN(FakeInputMethodPlugin)

#include "fake_input_method.moc"
