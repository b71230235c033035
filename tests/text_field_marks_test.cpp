// SPDX-License-Identifier: MIT
// What the text field offers its owner besides text: marked characters (a red wave under them,
// kept in place through edits, a tooltip over them) and entries of its own in the context menu.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <memory>
#include <vector>

#include "textfield/text_field.h"

using kalvex::textfield::MarkedRange;
using kalvex::textfield::TextField;

// Drives a TextField with edits and synthetic events, then compares its painted pixels, marks,
// tooltip and menu with expected values. Each run gets a fresh field, shown by init and destroyed
// by cleanup, so no text or marks carry over. Positions and lengths count UTF-16 units, so an
// emoji is a mark of length 2. The metatype lets a data table hold vectors of marks until QFETCH
// reads them back.
Q_DECLARE_METATYPE(std::vector<MarkedRange>)

namespace {

// Pixels of the viewport that are reddish: only the wave is drawn in red (smoothed at its edges).
int RedPixels(const QImage& image, QRect area) {
    int n = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red must lead the stronger of green and blue by more than 40: (255, 128, 128) leads
            // by 127 and counts, any grey leads by 0 and does not.
            n += c.red() - std::max(c.green(), c.blue()) > 40;
        }
    }
    return n;
}

}  // namespace

class TextFieldMarksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TextField> m_field;

  private slots:
    void init() {
        m_field = std::make_unique<TextField>();
        m_field->resize(300, 100);
        m_field->show();
        // If this check fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
    }
    void cleanup() { m_field.reset(); }

    void marksAreDrawnUnderTheirCharactersOnly() {
        m_field->setText(QStringLiteral("plain \U0001F600 text ok"));
        const QImage before = m_field->viewport()->grab().toImage();
        // With no marks set, neither the text nor the emoji may count as red, so red found later
        // comes from the marks.
        QCOMPARE(RedPixels(before, before.rect()), 0);

        // The emoji fills units 6 and 7, "ok" units 14 and 15.
        m_field->setMarkedRanges({{6, 2}, {14, 2}});
        const QImage marked = m_field->viewport()->grab().toImage();
        for (const MarkedRange& m : m_field->markedRanges()) {
            QRect under = m_field->characterRect(m.start).united(
                m_field->characterRect(m.start + m.length - 1));
            // Three more pixels take in the wave below the characters.
            under.setBottom(under.bottom() + 3);
            QVERIFY2(RedPixels(marked, under) > 3, qPrintable(QString::number(m.start)));
        }
        const QRect unmarked = m_field->characterRect(0).united(m_field->characterRect(4));
        QCOMPARE(RedPixels(marked, unmarked.adjusted(0, 0, 0, 3)), 0);

        // Selected, a mark keeps its wave.
        m_field->selectAll();
        const QImage selected = m_field->viewport()->grab().toImage();
        QVERIFY(RedPixels(selected, m_field->characterRect(6).adjusted(0, 0, 0, 3)) > 3);
    }

    // Marks after an edit shift by inserted minus removed units: "xyz" over units 4 to 6 moves the
    // second mark by 3 - 2, from 6 to 7. A mark the replaced range overlaps is dropped, while an
    // edit that only meets its edge leaves it.
    void editsMoveMarksAndDropThoseTheyTouch_data() {
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<qsizetype>("end");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<std::vector<MarkedRange>>("expected");
        // Text "ab😀cd😀ef": marks on the two emoji, at 2 and 6.
        QTest::newRow("typing before")
            << qsizetype(0) << qsizetype(0) << "xyz" << std::vector<MarkedRange>{{5, 2}, {9, 2}};
        QTest::newRow("typing right after")
            << qsizetype(4) << qsizetype(4) << "x" << std::vector<MarkedRange>{{2, 2}, {7, 2}};
        QTest::newRow("typing at the end")
            << qsizetype(10) << qsizetype(10) << "x" << std::vector<MarkedRange>{{2, 2}, {6, 2}};
        QTest::newRow("deleting the first")
            << qsizetype(2) << qsizetype(4) << "" << std::vector<MarkedRange>{{4, 2}};
        QTest::newRow("replacing across both")
            << qsizetype(1) << qsizetype(8) << "-" << std::vector<MarkedRange>{};
        QTest::newRow("replacing what lies between")
            << qsizetype(4) << qsizetype(6) << "xyz" << std::vector<MarkedRange>{{2, 2}, {7, 2}};
        QTest::newRow("replacing the second")
            << qsizetype(6) << qsizetype(8) << "x" << std::vector<MarkedRange>{{2, 2}};
        QTest::newRow("deleting just before")
            << qsizetype(1) << qsizetype(2) << "" << std::vector<MarkedRange>{{1, 2}, {5, 2}};
    }
    void editsMoveMarksAndDropThoseTheyTouch() {
        QFETCH(qsizetype, start);
        QFETCH(qsizetype, end);
        QFETCH(QString, inserted);
        QFETCH(std::vector<MarkedRange>, expected);
        m_field->setText(QStringLiteral("ab\U0001F600cd\U0001F600ef"));
        m_field->setMarkedRanges({{2, 2}, {6, 2}});
        m_field->setSelection(start, end);
        // An empty string stands for a deletion; otherwise equal start and end make a plain
        // insertion.
        if (inserted.isEmpty()) {
            m_field->deleteSelection();
        } else {
            m_field->insertText(inserted);
        }
        QCOMPARE(m_field->markedRanges(), expected);
        // setText replaces the whole text, so no mark survives it, even in rows where some were
        // left.
        m_field->setText(QStringLiteral("new"));
        QVERIFY(m_field->markedRanges().empty());
    }

    void tooltipShowsOverMarkedCharactersOnly() {
        m_field->setText(QStringLiteral("ab\u00e9cd"));
        m_field->setMarkedRanges({{2, 1}});
        m_field->setMarkToolTip([this](const MarkedRange& mark) {
            return QStringLiteral("%1 marked").arg(m_field->text().mid(mark.start, mark.length));
        });
        auto hover = [this](qsizetype position) {
            const QPoint at = m_field->characterRect(position).center();
            QHelpEvent event(QEvent::ToolTip, at, m_field->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(m_field->viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hover(2), "\u00e9 marked");
        // Qt hides a tooltip after a short delay, so this hovers again until it is gone; the next
        // check can then compare at once.
        QTRY_COMPARE(hover(0), "");
        QCOMPARE(hover(4), "");
    }

    void ownerAddsEntriesToTheContextMenu() {
        QStringList seen;
        connect(m_field.get(), &TextField::contextMenuAboutToShow, this, [&](QMenu* menu) {
            menu->addAction(QStringLiteral("Owner's entry"));
            for (QAction* a : menu->actions()) seen << a->text();
            // Queued before the menu opens, the close runs from the event loop, so the test does
            // not wait for a user.
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_field->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(m_field->viewport(), &event);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(seen.contains(QStringLiteral("Owner's entry")));
        // Counts the owner's entry too, so at least three others must be there.
        QVERIFY(seen.size() > 3);  // after the field's own entries
    }
};

QTEST_MAIN(TextFieldMarksTest)
#include "text_field_marks_test.moc"
