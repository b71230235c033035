// SPDX-License-Identifier: MIT
// An input method inside the test program, in place of the desktop's: it shows a composition in
// the focused widget and, when Qt asks it to commit (a click, a focus move, the window going
// inactive), commits that text to the focused widget, as the pinyin input methods do. Qt loads
// it as the platform's input method when UseFakeInputMethod() ran before the application
// object was made.
#pragma once

#include <qpa/qplatforminputcontext.h>
#include <QString>

namespace kalvex::test {

void UseFakeInputMethod();

class FakeInputMethod : public QPlatformInputContext {
  public:
    FakeInputMethod();
    ~FakeInputMethod() override;
    // The one Qt loaded, or null.
    static FakeInputMethod* Instance();

    // Shows `preedit` as what is being composed, in the focused widget.
    void Compose(const QString& preedit);
    // false: commit requests are ignored and the composition stays with the input method.
    void SetCommitsOnRequest(bool commits) { m_commitsOnRequest = commits; }
    const QString& Composing() const { return m_preedit; }
    // How many compositions have been committed on request so far.
    int Commits() const { return m_commits; }

    bool isValid() const override { return true; }
    void reset() override { m_preedit.clear(); }
    void commit() override;
    // A click on the composition commits it, as the desktop's input methods do.
    void invokeAction(QInputMethod::Action action, int) override;

  private:
    QString m_preedit;
    bool m_commitsOnRequest = true;
    int m_commits = 0;
};

}  // namespace kalvex::test
