// SPDX-License-Identifier: MIT
// The text field's layout engine against QTextLayout of whole paragraphs: rows, glyphs, caret
// positions and moves; edits against a fresh layout; laziness.
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>
#include <algorithm>

#include "sample_texts.h"
#include "textfield/testing/text_layout_engine_probe.h"
#include "textfield/text_layout_engine.h"

using kalvex::textfield::TextLayoutEngine;
using kalvex::textfield::TextLayoutEngineProbe;

namespace {

QFont FieldFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    return font;
}

QString Prose() {
    return QStringLiteral(
        "Inside the office, the quick brown fox jumps over the lazy dog; nobody noticed it "
        "until the afternoon, when the coffee ran out and everyone looked up. ");
}

QString Mixed() {
    return QStringLiteral(
        "今天的天气很好，我们 said \u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627"
        "\u0644\u0645 123 and \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD \U0001F1EB\U0001F1F7"
        "\u2764\uFE0F 中文English混在一起。 ");
}

// Paragraph starts and ends of `text`, as the engine and a plain text edit split it.
struct Paragraph {
    qsizetype start;
    qsizetype end;  // before the line break
};

QList<Paragraph> Paragraphs(const QString& text) {
    QList<Paragraph> list;
    qsizetype start = 0;
    for (qsizetype i = 0;; ++i) {
        if (i == text.size()) {
            list.append({start, i});
            return list;
        }
        if (!TextLayoutEngine::IsParagraphBreak(text.at(i))) continue;
        list.append({start, i});
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
}

// QTextLayout of one whole paragraph, as a plain text edit lays it out.
struct Reference {
    QTextLayout layout;
    qsizetype start = 0;
    Reference(const QString& text, Paragraph p, qreal width) : start(p.start) {
        const QString paragraph = text.sliced(p.start, p.end - p.start);
        layout.setText(paragraph);
        layout.setFont(FieldFont());
        // The options the engine is to use: its direction is Qt's own finding for the paragraph.
        const bool rtl = QStringView(paragraph).isRightToLeft();
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(kalvex::textfield::kWrapMode);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
        }
        layout.endLayout();
    }
};

struct Glyph {
    quint32 index;
    QPointF position;
};

QList<Glyph> Flatten(const QList<QGlyphRun>& runs, qreal top) {
    QList<Glyph> glyphs;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            glyphs.append({indexes[i], positions[i] - QPointF(0, top)});
        }
    }
    return glyphs;
}

}  // namespace

class TextLayoutEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void matchesWholeParagraphLayout_data();
    void matchesWholeParagraphLayout();
    void editsMatchFreshLayout();
    void editsAtAParagraphStart();
    void rowsOfAJoinedWordAfterEdits();
    void editsTurnParagraphs();
    void typingWhileLayingOut();
    void laysOutLazily();
    void rowsNearAFarPosition();
    void rowsNearAFarPositionInOneLongParagraph();
    void farRowsThroughEditsAndSlices();
    void movesVisually();
    void drawsSelectionAndPreedit();
};

void TextLayoutEngineTest::initTestCase() {
    const QStringList families = QFontDatabase::families();
    const struct {
        const char* family;
        const char* package;
    } kFonts[] = {
        {"DejaVu Sans", "fonts-dejavu-core"},
        {"WenQuanYi Micro Hei", "fonts-wqy-microhei"},
        {"Noto Color Emoji", "fonts-noto-color-emoji"},
        {"Noto Sans Arabic", "fonts-noto-core"},
        {"Noto Sans Hebrew", "fonts-noto-core"},
        {"Noto Sans Devanagari", "fonts-noto-core"},
    };
    for (const auto& font : kFonts) {
        QVERIFY2(families.contains(QLatin1String(font.family)),
                 qPrintable(QStringLiteral("font %1 missing: install the Debian package %2")
                                .arg(QLatin1String(font.family), QLatin1String(font.package))));
    }
}

void TextLayoutEngineTest::matchesWholeParagraphLayout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    const QList<std::pair<const char*, QString>> texts = {
        {"latin prose", Repeated(Prose(), 5000)},
        {"chinese", Repeated(QStringLiteral("今天的天气很好，我们一起去公园散步吧。"), 3000)},
        {"rtl inside english and chinese", Repeated(Mixed(), 6000)},
        {"rtl paragraph",
         QStringLiteral("\u0645\u0631\u062d\u0628\u0627 English inside 123 \u0628\u0627\u0644"
                        "\u0639\u0627\u0644\u0645 \u05e9\u05dc\u05d5\u05dd.\n") +
             Repeated(QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd "
                                     "abc 42 "),
                      5000)},
        // Under 4096 characters: QTextLayout cuts longer runs into items there, and a hit test
        // near that cut in a whole-paragraph layout lands inside an emoji sequence.
        {"emoji", Repeated(QStringLiteral("family \U0001F468\u200D\U0001F469\u200D\U0001F467 "
                                          "thumbs\U0001F44D\U0001F3FD\U0001F44D flags "
                                          "\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5 "
                                          "heart \u2764\uFE0F\u2764 "),
                           4000)},
        {"combining and devanagari",
         Repeated(QStringLiteral("a\u0308 a\u0308a\u0308 \u0928\u092e\u0938\u094d\u0924\u0947 "
                                 "\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f "),
                  4500)},
        {"tabs", Repeated(QStringLiteral("a\tbb\tccc\t\tdddd word\t"), 4500)},
        {"odd spaces", Repeated(QStringLiteral("no\u00A0break\u00A0space zero\u200Dwidth joiner "
                                               "\uFEFFbom\uFEFF inside "),
                                4500)},
        {"base64", Base64Line(10000)},
        // Arabic with no space, broken by width: shaping joins across every row's start.
        {"arabic word", Repeated(QStringLiteral("\u0633\u0648\u0633\u0645"), 250)},
        {"line breaks", QStringLiteral("one\ntwo\r\nthree\rfour\u2028five\u2029six\n\n\r\r\n") +
                            Repeated(Prose(), 600) + QStringLiteral("\u2028\n") + Base64Line(3000) +
                            QStringLiteral("\n")},
    };
    for (const auto& [name, text] : texts) {
        for (qreal width : {97.0, 263.5, 610.0}) {
            QTest::addRow("%s @%g", name, width) << text << width;
        }
    }
}

// Row breaks, glyph positions, the caret's x at every position and the position under an x equal
// those of QTextLayout laying out each paragraph whole.
void TextLayoutEngineTest::matchesWholeParagraphLayout() {
    QFETCH(QString, text);
    QFETCH(qreal, width);
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(width);
    engine.SetText(&text);

    std::vector<qsizetype> expectedRows;
    std::vector<std::pair<std::shared_ptr<Reference>, int>> lines;  // per row
    for (const Paragraph& p : Paragraphs(text)) {
        auto reference = std::make_shared<Reference>(text, p, width);
        for (int i = 0; i < reference->layout.lineCount(); ++i) {
            expectedRows.push_back(p.start + reference->layout.lineAt(i).textStart());
            lines.emplace_back(reference, i);
        }
    }
    QCOMPARE(TextLayoutEngineProbe::AllRowStarts(engine), expectedRows);

    for (qsizetype row = 0; row < qsizetype(lines.size()); ++row) {
        const Reference& reference = *lines[row].first;
        const QTextLine line = reference.layout.lineAt(lines[row].second);
        const QList<Glyph> expected = Flatten(line.glyphRuns(), line.y());
        const QList<Glyph> actual = Flatten(TextLayoutEngineProbe::GlyphRuns(engine, row), 0);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype g = 0; g < actual.size(); ++g) {
            QCOMPARE(actual[g].index, expected[g].index);
            QVERIFY2(std::abs(actual[g].position.x() - expected[g].position.x()) <= 1 &&
                         std::abs(actual[g].position.y() - expected[g].position.y()) <= 1,
                     qPrintable(QStringLiteral("row %1 glyph %2").arg(row).arg(g)));
        }
        for (qsizetype position = engine.RowStart(row);
             position <= TextLayoutEngineProbe::RowContentEnd(engine, row); ++position) {
            const qreal x = engine.CursorToX(row, position);
            const qreal want = line.cursorToX(int(position - reference.start));
            QVERIFY2(std::abs(x - want) <= 1,
                     qPrintable(QStringLiteral("row %1 position %2: %3, not %4")
                                    .arg(row)
                                    .arg(position)
                                    .arg(x)
                                    .arg(want)));
        }
        // Hit tests, from left of the row to past its right end.
        for (qreal x = -3; x < width + 6; x += 5.5) {
            const qsizetype want =
                std::clamp(reference.start + line.xToCursor(x, QTextLine::CursorBetweenCharacters),
                           engine.RowStart(row), TextLayoutEngineProbe::RowContentEnd(engine, row));
            QCOMPARE(engine.XToCursor(row, x), want);
        }
    }
}

// Inserts and deletes (line breaks among them) anywhere in a text of many chunks, with the
// layout complete or only partly done before each: the rows, and the caret's x around the
// edit and where it was looked at before, always equal a fresh layout's.
// A run of Arabic with no space breaks by width, and shaping joins across each row's start,
// so a layout that starts at a row may break otherwise than the one the rows came from. Every
// row still has a line: the caret and the position under an x stay inside the row.
void TextLayoutEngineTest::rowsOfAJoinedWordAfterEdits() {
    for (qreal width = 90; width < 400; width += 13.5) {
        QString text = Repeated(QStringLiteral("\u0633\u0648\u0633\u0645"), 500);
        TextLayoutEngine engine;
        engine.SetFont(FieldFont());
        engine.SetWidth(width);
        engine.SetText(&text);
        for (const qsizetype at : {qsizetype(1200), qsizetype(700), qsizetype(30)}) {
            text.insert(at, u'\u0633');
            engine.TextReplaced(at, 0, 1);
            const std::vector<qsizetype> starts = TextLayoutEngineProbe::AllRowStarts(engine);
            for (qsizetype row = qsizetype(starts.size()) - 1; row >= 0; --row) {
                const qsizetype position = engine.XToCursor(row, width / 2);
                QVERIFY(position >= engine.RowStart(row) && position <= engine.RowEnd(row));
                const qreal x = engine.CursorToX(row, engine.RowStart(row));
                QVERIFY2(x >= -1 && x <= width + 1, qPrintable(QString::number(width)));
            }
        }
    }
}

void TextLayoutEngineTest::editsMatchFreshLayout() {
    QString text = Repeated(Prose(), 4000) + QStringLiteral("\n") + Base64Line(6000) +
                   QStringLiteral("\r\n") + Repeated(Mixed(), 3000) + QStringLiteral("\n\n") +
                   Repeated(QStringLiteral("今天的天气很好，"), 2000);
    const QStringList pieces = {
        QStringLiteral("x"),      QStringLiteral(" "),
        QStringLiteral("\n"),     QStringLiteral("\r"),
        QStringLiteral("\r\n"),   QStringLiteral("word "),
        QStringLiteral("中文"),   QStringLiteral("\u2029"),
        QStringLiteral("\u2028"), Mixed(),
        Base64Line(300),          QStringLiteral("\U0001F44D\U0001F3FD"),
    };
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(300);
    engine.SetText(&text);
    QRandomGenerator random(20240611);
    for (int edit = 0; edit < 80; ++edit) {
        // Some edits land on a complete layout, others on one still under way.
        if (edit % 3 == 0) {
            TextLayoutEngineProbe::AllRowStarts(engine);
        } else {
            engine.EnsurePosition(random.bounded(int(text.size())));
        }
        // Geometry asked for before the edit: its layouts must not outlive what they show.
        const qsizetype looked = random.bounded(int(text.size() + 1));
        engine.CursorToX(engine.RowOf(looked), looked);
        const qsizetype position = random.bounded(int(text.size() + 1));
        const qsizetype removed =
            std::min<qsizetype>(text.size() - position, random.bounded(edit % 4 == 0 ? 400 : 8));
        const QString inserted = edit % 5 == 4 ? QString() : pieces[random.bounded(pieces.size())];
        text.replace(position, removed, inserted);
        engine.TextReplaced(position, removed, inserted.size());
        if (edit % 2 == 0) continue;  // two edits before some checks

        TextLayoutEngine fresh;
        fresh.SetFont(FieldFont());
        fresh.SetWidth(300);
        fresh.SetText(&text);
        QVERIFY2(TextLayoutEngineProbe::AllRowStarts(engine) ==
                     TextLayoutEngineProbe::AllRowStarts(fresh),
                 qPrintable(QStringLiteral("edit %1 at %2").arg(edit).arg(position)));
        for (qsizetype p : {looked, position, looked / 2}) {
            p = std::min(p, text.size());
            const qsizetype row = fresh.RowOf(p);
            QCOMPARE(engine.CursorToX(row, p), fresh.CursorToX(row, p));
        }
    }
}

// Keys typed while the layout of a long text is still under way, each followed by a slice from
// the event loop and the rows on screen: the rows kept aside for later must neither be lost nor
// pile up from one key to the next.
void TextLayoutEngineTest::typingWhileLayingOut() {
    QString text = Base64Line(60000) + QStringLiteral("\n") + Repeated(Prose(), 3000);
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(280);
    engine.SetText(&text);
    engine.EnsureRow(4);
    QRandomGenerator random(7);
    for (int key = 0; key < 400; ++key) {
        const qsizetype position =
            key % 2 ? random.bounded(int(text.size() + 1)) : std::min<qsizetype>(key, text.size());
        const bool erase = key % 7 == 3 && position < text.size();
        text.replace(position, erase ? 1 : 0, erase ? QString() : QStringLiteral("k"));
        engine.TextReplaced(position, erase ? 1 : 0, erase ? 0 : 1);
        engine.EnsureRow(4);
        engine.LayoutSome(0.05);
    }
    TextLayoutEngine fresh;
    fresh.SetFont(FieldFont());
    fresh.SetWidth(280);
    fresh.SetText(&text);
    QVERIFY(TextLayoutEngineProbe::AllRowStarts(engine) ==
            TextLayoutEngineProbe::AllRowStarts(fresh));
}

// Right-to-left text put before a paragraph's first strong character, or into a paragraph that
// has none, turns the whole paragraph around, rows before the edit included.
void TextLayoutEngineTest::editsTurnParagraphs() {
    QString digits;
    for (int i = 0; i < 300; ++i) digits += QString::number(i) + u' ';
    const struct {
        QString text;
        qsizetype position;
    } kCases[] = {{QStringLiteral("12 abc def\nghi"), 3}, {digits, digits.size()}};
    for (auto [text, position] : kCases) {
        TextLayoutEngine engine;
        engine.SetFont(FieldFont());
        engine.SetWidth(100);
        engine.SetText(&text);
        engine.CursorToX(0, 0);
        text.insert(position, QStringLiteral("\u05e9\u05dc\u05d5\u05dd "));
        engine.TextReplaced(position, 0, 5);
        TextLayoutEngine fresh;
        fresh.SetFont(FieldFont());
        fresh.SetWidth(100);
        fresh.SetText(&text);
        for (qsizetype p = 0; p <= TextLayoutEngineProbe::RowContentEnd(fresh, 0); ++p)
            QCOMPARE(engine.CursorToX(0, p), fresh.CursorToX(0, p));
    }
}

// Asking for the first rows lays out only a little; slices finish the rest.
void TextLayoutEngineTest::laysOutLazily() {
    const QString text = Base64Line(1 << 20);
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(400);
    engine.SetText(&text);
    engine.EnsureRow(3);
    QVERIFY(engine.KnownRows() >= 5);
    QVERIFY(engine.KnownRows() < 200);
    QVERIFY(!engine.IsComplete());
    const qsizetype estimate = engine.EstimatedRows();
    int slices = 0;
    while (!engine.LayoutSome(5)) ++slices;
    QVERIFY(slices > 1);
    QVERIFY(std::abs(double(estimate - engine.KnownRows())) < 0.05 * double(engine.KnownRows()));
    QCOMPARE(engine.EstimatedRows(), engine.KnownRows());

    // The same width again keeps the layout.
    engine.SetWidth(400);
    QVERIFY(engine.IsComplete());
}

namespace {

std::vector<qsizetype> ExactRows(const QString& text, qreal width) {
    TextLayoutEngine fresh;
    fresh.SetFont(FieldFont());
    fresh.SetWidth(width);
    fresh.SetText(&text);
    return TextLayoutEngineProbe::AllRowStarts(fresh);
}

qsizetype RowIn(const std::vector<qsizetype>& rows, qsizetype position) {
    return qsizetype(std::upper_bound(rows.begin(), rows.end(), position) - rows.begin()) - 1;
}

}  // namespace

// Edits right at a paragraph's start leave the rows before it, except where the line feed typed
// there joins the carriage return before it into one break.
void TextLayoutEngineTest::editsAtAParagraphStart() {
    const QString prose = Repeated(Prose(), 6);
    const struct {
        const char* name;
        QString before;
        QString inserted;
    } cases[] = {
        {"after a line feed", prose + u'\n' + prose, QStringLiteral("word ")},
        {"a line feed after a carriage return", prose + u'\r' + prose, QStringLiteral("\n")},
        {"a break after a carriage return", prose + u'\r' + prose, QStringLiteral("\r\n")},
    };
    for (const auto& c : cases) {
        QString text = c.before;
        TextLayoutEngine engine;
        engine.SetFont(FieldFont());
        engine.SetWidth(300);
        engine.SetText(&text);
        TextLayoutEngineProbe::AllRowStarts(engine);
        const qsizetype at = prose.size() + 1;
        text.insert(at, c.inserted);
        engine.TextReplaced(at, 0, c.inserted.size());
        QVERIFY2(TextLayoutEngineProbe::AllRowStarts(engine) == ExactRows(text, 300), c.name);
    }
}

// Far past what is laid out, the rows near a position are laid out on their own from the start
// of its paragraph: the very rows a layout from the start gives, with the same geometry, before
// and after it as far as asked. Edits there and before keep them so. Once the layout from the
// start reaches them, they are numbered as it numbers them.
void TextLayoutEngineTest::rowsNearAFarPosition() {
    QString text = Repeated(Prose() + u'\n' + Mixed() + u'\n', 100000);
    TextLayoutEngine engine, complete;
    for (TextLayoutEngine* e : {&engine, &complete}) {
        e->SetFont(FieldFont());
        e->SetWidth(300);
        e->SetText(&text);
    }
    TextLayoutEngineProbe::AllRowStarts(complete);
    const quint64 numbering = engine.RowNumbering();

    // The rows around `position`, 40 before it (a few pages up) and 2 after, against the exact
    // rows of the text as it is.
    const auto checkNear = [&](qsizetype position, const char* what) {
        const std::vector<qsizetype> exact = ExactRows(text, 300);
        const qsizetype row = engine.RowNear(position);
        const qsizetype at = RowIn(exact, position);
        const qsizetype last = qsizetype(exact.size()) - 1;
        for (qsizetype k = -40; k <= std::min<qsizetype>(2, last - at); ++k) {
            const QByteArray where = QByteArray(what) + ", row " + QByteArray::number(k);
            const qsizetype endsAt = at + k < last ? exact[size_t(at + k + 1)] : text.size();
            QVERIFY2(engine.RowStart(row + k) == exact[size_t(at + k)], where);
            QVERIFY2(engine.RowEnd(row + k) == endsAt, where);
        }
        QVERIFY2(!engine.IsComplete() && engine.KnownRows() < 100, what);
    };

    const qsizetype end = text.size() - 10;
    checkNear(end, "far");
    const qsizetype row = engine.RowNear(end);
    const qsizetype exactRow = complete.RowOf(end);
    for (qsizetype k = -3; k <= 0; ++k) {
        for (qreal x : {-2.0, 33.3, 150.0, 290.0}) {
            QCOMPARE(engine.XToCursor(row + k, x), complete.XToCursor(exactRow + k, x));
            const qsizetype p = engine.XToCursor(row + k, x);
            QCOMPARE(engine.CursorToX(row + k, p), complete.CursorToX(exactRow + k, p));
        }
    }

    // Typing among the far rows; a line break before them; their paragraph's break deleted.
    for (int i = 0; i < 3; ++i) {
        text.insert(end - 5, u'k');
        engine.TextReplaced(end - 5, 0, 1);
    }
    checkNear(end, "typed");
    // A key and a line break in paragraphs further up among the far rows: the rows of the
    // paragraphs after them come back, moved along, as the rows of the text as it is.
    for (const QString& typed : {QStringLiteral("k"), QStringLiteral("\n")}) {
        const qsizetype above = engine.RowStart(engine.RowNear(end) - 12) + 3;
        text.insert(above, typed);
        engine.TextReplaced(above, 0, 1);
        checkNear(end, typed == u"k" ? "typed above" : "line break above");
    }
    const qsizetype paragraph = text.lastIndexOf(u'\n', engine.RowStart(engine.RowNear(end)) - 1);
    text.insert(text.size() / 2, QStringLiteral("new\n"));
    engine.TextReplaced(text.size() / 2 - 4, 0, 4);
    checkNear(end, "before");
    text.remove(paragraph + 4, 1);
    engine.TextReplaced(paragraph + 4, 1, 0);
    checkNear(end, "break deleted");

    while (!engine.LayoutSome(20)) {
    }
    QVERIFY(engine.RowNumbering() != numbering);
    const std::vector<qsizetype> exact = ExactRows(text, 300);
    QVERIFY(TextLayoutEngineProbe::AllRowStarts(engine) == exact);
    QCOMPARE(engine.RowNear(end), RowIn(exact, end));
}

// In a paragraph too long to lay out from its start, the rows near a far position are whole
// rows around it, one after another; the layout from the start makes them exact.
void TextLayoutEngineTest::rowsNearAFarPositionInOneLongParagraph() {
    for (const QString& text : {Repeated(Prose(), 300000), Base64Line(300000)}) {
        TextLayoutEngine engine;
        engine.SetFont(FieldFont());
        engine.SetWidth(300);
        engine.SetText(&text);
        const qsizetype position = text.size() - 1000;
        const qsizetype row = engine.RowNear(position);
        QVERIFY(engine.RowStart(row) <= position && position < engine.RowEnd(row));
        for (qsizetype r = row - 30; r <= row + 5; ++r) {
            QVERIFY(engine.RowStart(r) < engine.RowEnd(r));
            QCOMPARE(engine.RowEnd(r), engine.RowStart(r + 1));
        }
        QVERIFY(!engine.IsComplete() && engine.KnownRows() < 100);
        while (!engine.LayoutSome(20)) {
        }
        const std::vector<qsizetype> exact = ExactRows(text, 300);
        QVERIFY(TextLayoutEngineProbe::AllRowStarts(engine) == exact);
        QCOMPARE(engine.RowNear(position), RowIn(exact, position));
    }
}

// Far lookups, pages up and down from them, edits anywhere, slices of the layout from the start
// and drawing, in a random order: a far row holds its position and the layout ends as a fresh
// one does. KALVEX_FAR_ROWS_SEED and KALVEX_FAR_ROWS_STEPS run other and longer orders.
void TextLayoutEngineTest::farRowsThroughEditsAndSlices() {
    QString text = Repeated(Prose() + u'\n' + Mixed() + QStringLiteral("\r\n\n"), 60000) +
                   Base64Line(30000) + u'\n' + Repeated(Prose() + u'\n', 60000);
    const QStringList pieces = {QStringLiteral("k"),
                                QStringLiteral("\n"),
                                QStringLiteral("\r"),
                                QStringLiteral("word "),
                                Mixed(),
                                QStringLiteral("\u2029")};
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(280);
    engine.SetText(&text);
    QImage image(300, 200, QImage::Format_RGB32);
    QRandomGenerator random(qEnvironmentVariableIntValue("KALVEX_FAR_ROWS_SEED") + 11);
    const int steps = qEnvironmentVariableIsSet("KALVEX_FAR_ROWS_STEPS")
                          ? qEnvironmentVariableIntValue("KALVEX_FAR_ROWS_STEPS")
                          : 300;
    for (int step = 0; step < steps; ++step) {
        const qsizetype position = random.bounded(int(text.size() + 1));
        const QByteArray where = "step " + QByteArray::number(step);
        switch (random.bounded(6)) {
            case 0: {
                const qsizetype row = engine.RowNear(position);
                QVERIFY2(engine.RowStart(row) <= position, where);
                QVERIFY2(position < engine.RowEnd(row) || position == text.size(), where);
                break;
            }
            case 1: {
                const qsizetype row = engine.RowNear(position) + random.bounded(-60, 20);
                const qsizetype x = engine.XToCursor(row, random.bounded(300));
                QVERIFY2(x >= 0 && x <= text.size(), where);
                engine.CursorToX(engine.RowNear(x), x);
                break;
            }
            case 2: {
                const qsizetype removed =
                    std::min<qsizetype>(text.size() - position, random.bounded(5));
                const QString inserted = pieces[random.bounded(pieces.size())];
                text.replace(position, removed, inserted);
                engine.TextReplaced(position, removed, inserted.size());
                break;
            }
            case 3:
                engine.LayoutSome(0.3);
                break;
            case 4: {
                QPainter painter(&image);
                engine.Draw(&painter, QPointF(4, 4), engine.RowNear(position) - 3, 190, position,
                            position + 40, QPalette(), position, {});
                break;
            }
            case 5:
                engine.MoveLeft(position);
                engine.MoveRight(position);
                break;
        }
    }
    while (!engine.LayoutSome(50)) {
    }
    QVERIFY(TextLayoutEngineProbe::AllRowStarts(engine) == ExactRows(text, 280));
}

// Left and Right follow QTextLayout's visual order over a right-to-left run wrapped on several
// rows, and step over a ZWJ sequence and between paragraphs whole; Home and End.
void TextLayoutEngineTest::movesVisually() {
    const QString paragraph = QStringLiteral(
        "abc \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d0\u05d1\u05d2 12 "
        "\u05d3\u05d4\u05d5 def \u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627"
        "\u0644\u0645 ghi");
    for (const QString& text : {paragraph, QStringLiteral("\u05d0 ") + paragraph}) {
        TextLayoutEngine engine;
        engine.SetFont(FieldFont());
        engine.SetWidth(90);
        engine.SetText(&text);
        const Reference reference(text, {0, text.size()}, 90);
        QVERIFY(reference.layout.lineCount() > 2);
        for (int position = 0; position <= text.size(); ++position) {
            QCOMPARE(engine.MoveRight(position), reference.layout.rightCursorPosition(position));
            QCOMPARE(engine.MoveLeft(position), reference.layout.leftCursorPosition(position));
        }
    }

    const QString family = QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467b\ncd");
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(300);
    engine.SetText(&family);
    QCOMPARE(engine.MoveRight(1), 9);
    QCOMPARE(engine.MoveLeft(9), 1);
    QCOMPARE(engine.MoveRight(10), 11);  // over the line break to the next paragraph
    QCOMPARE(engine.MoveLeft(11), 10);
    QCOMPARE(engine.MoveLeft(0), 0);
    QCOMPARE(engine.MoveRight(family.size()), family.size());

    // Home and End: the row's ends, before its line break, and before the space it wrapped at.
    const QString rows = QStringLiteral("ab\r\ncd ") + Prose();
    engine.SetText(&rows);
    QCOMPARE(engine.RowEnd(0), 4);
    QCOMPARE(TextLayoutEngineProbe::RowContentEnd(engine, 0), 2);
    QCOMPARE(engine.VisualRowEnd(0), 2);
    QVERIFY(engine.RowEnd(1) < rows.size());
    QCOMPARE(rows.at(engine.RowEnd(1) - 1), u' ');
    QCOMPARE(engine.VisualRowStart(1), 4);
    QCOMPARE(engine.VisualRowEnd(1), engine.RowEnd(1) - 1);
}

// Drawing paints the text, the selection and a preedit, and only the rows asked for: nothing
// above the first or past the height.
void TextLayoutEngineTest::drawsSelectionAndPreedit() {
    const QString text = Repeated(Mixed(), 20000);  // drawn before its layout is complete
    TextLayoutEngine engine;
    engine.SetFont(FieldFont());
    engine.SetWidth(300);
    engine.SetText(&text);
    QPalette palette;
    palette.setColor(QPalette::Highlight, Qt::blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    auto draw = [&](qsizetype selectionEnd, const kalvex::textfield::Preedit& preedit) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        engine.Draw(&painter, QPointF(10, 10), 2, 3 * engine.RowHeight(), engine.RowStart(2),
                    selectionEnd, palette, engine.RowStart(3), preedit);
        return image;
    };
    const QImage plain = draw(engine.RowStart(2), {});
    const QImage selected = draw(engine.RowStart(3), {});
    const int below = 10 + 3 * engine.RowHeight() + 2;
    QVERIFY(plain != selected);
    QCOMPARE(plain.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(selected.pixelColor(11, 11), QColor(Qt::blue));
    for (int x = 0; x < plain.width(); ++x) {
        QCOMPARE(plain.pixelColor(x, 8), QColor(Qt::white));
        QCOMPARE(plain.pixelColor(x, below), QColor(Qt::white));
    }

    kalvex::textfield::Preedit preedit;
    preedit.position = engine.RowStart(2);
    preedit.text = QStringLiteral("ni hao");
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    preedit.formats.append({0, int(preedit.text.size()), underline});
    QVERIFY(draw(engine.RowStart(2), preedit) != plain);
    QVERIFY(engine.CursorRect(2, engine.RowStart(3)).top() == engine.RowHeight());
}

QTEST_MAIN(TextLayoutEngineTest)
#include "text_layout_engine_test.moc"
