// SPDX-License-Identifier: MIT
// What each action in a long text costs: the lines it lays out, counted, until the event loop
// is idle again. A field shows a few rows; the text may be megabytes, and a key, a page, a new
// text or a dragged thumb must lay out the rows it shows and those near them, never the text.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>

#include "sample_texts.h"
#include "textfield/testing/text_layout_engine_probe.h"
#include "textfield/text_field.h"

using kalvex::textfield::TextField;
using kalvex::textfield::TextLayoutEngineProbe;

namespace {

constexpr qsizetype kLength = 1 << 20;

// Chinese, Arabic, emoji, Latin and combining marks, with or without line breaks.
QString MixedText(bool lineBreaks) {
    const QString piece = QStringLiteral(
        "The quick brown fox \u4e2d\u6587\u6d4b\u8bd5\u6587\u672c \u0645\u0631\u062d\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 \U0001F600\U0001F44D\U0001F3FD "
        "e\u0301a\u0308 ");
    return Repeated(lineBreaks ? piece + QLatin1Char('\n') : piece, kLength);
}

struct Action {
    const char* name;
    std::function<void(TextField*)> run;
};

void DragThumbTo(TextField* field, double fraction) {
    QScrollBar* bar = field->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setValue(int(fraction * bar->maximum()));
    bar->setSliderDown(false);
}

const Action kActions[] = {
    {"key at the end",
     [](TextField* f) {
         QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClick(f, Qt::Key_A);
     }},
    {"key at the start", [](TextField* f) { QTest::keyClick(f, Qt::Key_A); }},
    {"paste in the middle",
     [](TextField* f) {
         f->setCursorPosition(f->text().size() / 2);
         f->insertText(Repeated(QStringLiteral("pasted \u4e2d\u6587 "), 4096));
     }},
    {"new text", [](TextField* f) { f->setText(f->text() + QStringLiteral("new")); }},
    {"click",
     [](TextField* f) {
         QTest::mouseClick(f->viewport(), Qt::LeftButton, {}, {40, 30});
     }},
    {"drag",
     [](TextField* f) {
         QTest::mousePress(f->viewport(), Qt::LeftButton, {}, {10, 10});
         QTest::mouseMove(f->viewport(), {90, 60});
         QTest::mouseRelease(f->viewport(), Qt::LeftButton, {}, {90, 60});
     }},
    {"page down", [](TextField* f) { QTest::keyClick(f, Qt::Key_PageDown); }},
    {"ctrl+end then page up",
     [](TextField* f) {
         QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClick(f, Qt::Key_PageUp);
     }},
    {"ctrl+end then ctrl+home",
     [](TextField* f) {
         QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClick(f, Qt::Key_Home, Qt::ControlModifier);
     }},
    {"thumb to the middle", [](TextField* f) { DragThumbTo(f, 0.5); }},
    {"thumb to the middle, then a wheel turn up",
     [](TextField* f) {
         DragThumbTo(f, 0.5);
         f->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
     }},
    {"resize", [](TextField* f) { f->resize(f->width() + 37, f->height() + 20); }},
};

}  // namespace

class TextFieldCostTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TextField> m_field;

    void Show(const QString& text) {
        m_field = std::make_unique<TextField>();
        m_field->resize(300, 160);
        m_field->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
        m_field->setText(text);
        m_field->setFocus();
        Idle();
    }

    // Long enough for layout left to the event loop to lay out thousands of rows.
    static void Idle() {
        for (int i = 0; i < 20; ++i) QTest::qWait(10);
    }

    qsizetype Lines() const { return TextLayoutEngineProbe::LinesLaidOut(m_field->layoutEngine()); }

  private slots:
    void cleanup() { m_field.reset(); }

    // A megabyte is some 30,000 rows here; an action may lay out the rows it shows and a
    // short stretch either side (a far place is laid out from a few kilobytes before it).
    void everyActionLaysOutOnlyRowsNearTheView_data() {
        QTest::addColumn<bool>("lineBreaks");
        QTest::addColumn<int>("action");
        for (bool lineBreaks : {false, true}) {
            for (int i = 0; i < int(std::size(kActions)); ++i) {
                QTest::addRow("%s, %s", kActions[i].name,
                              lineBreaks ? "line breaks" : "one paragraph")
                    << lineBreaks << i;
            }
        }
    }
    void everyActionLaysOutOnlyRowsNearTheView() {
        QFETCH(bool, lineBreaks);
        QFETCH(int, action);
        Show(MixedText(lineBreaks));
        QVERIFY(Lines() < 200);
        const qsizetype before = Lines();
        kActions[action].run(m_field.get());
        Idle();
        const qsizetype laidOut = Lines() - before;
        QVERIFY2(laidOut < 2500, qPrintable(QStringLiteral("%1 lines").arg(laidOut)));
        // The view still shows the rows it says it shows.
        const qsizetype top = m_field->layoutEngine().RowStart(m_field->firstVisibleRow());
        QCOMPARE(m_field->positionAt({6, 6}) >= top, true);
    }

    // The thumb goes where the text is: dragged to a place, the view shows the text about as far
    // in; a page down from there moves one page; Ctrl+End shows the end.
    void theThumbShowsWhereItIs() {
        for (bool lineBreaks : {false, true}) {
            Show(MixedText(lineBreaks));
            const double size = double(m_field->text().size());
            for (double fraction : {0.25, 0.5, 0.9, 0.1}) {
                DragThumbTo(m_field.get(), fraction);
                const qsizetype top = m_field->layoutEngine().RowStart(m_field->firstVisibleRow());
                QVERIFY2(std::abs(double(top) / size - fraction) < 0.05,
                         qPrintable(QStringLiteral("%1 shows %2").arg(fraction).arg(top / size)));
                QCOMPARE(m_field->verticalScrollBar()->value(), m_field->firstVisibleRow());
            }
            const int row = m_field->firstVisibleRow();
            const int page = m_field->verticalScrollBar()->pageStep();
            m_field->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCOMPARE(m_field->firstVisibleRow(), row + page);
            QTest::keyClick(m_field.get(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(m_field->positionAt(
                         {m_field->viewport()->width() - 6, m_field->viewport()->height() - 8}),
                     m_field->text().size());
            QVERIFY(m_field->viewport()->rect().contains(m_field->cursorRect().center()));
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TextFieldCostTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "text_field_cost_test.moc"
