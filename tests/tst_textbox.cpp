#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include "accessible.h"
#include "textbox.h"

using namespace Qt::StringLiterals;

// The one-line text box of the window, driven by keys, the mouse and an input
// method as a user drives it.
class TestTextBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutAndPasteKeepTheText();
    void caretStaysInSight_data();
    void caretStaysInSight();
    void letterUnderManyCombiningMarks();
    void clickAndDoubleClick();
    void doubleClickSelectsTheWordUnderTheMouse_data();
    void doubleClickSelectsTheWordUnderTheMouse();
    void dropInsertsWhereDropped();
    void rightToLeftLineStartsAtTheRight_data();
    void rightToLeftLineStartsAtTheRight();
    void baselineStaysPut_data();
    void baselineStaysPut();
    void inputMethodComposesAndCommits();
    void compositionIsMarkedAsAsked();
    void inputMethodSeesTheTextAroundTheCaret();
    void inputMethodSeesTheSelectionsEnds();
    void composingBeforeASelection();
    void inputMethodReplaces_data();
    void inputMethodReplaces();
    void inputMethodSelects_data();
    void inputMethodSelects();
    void screenReaderWordsInALongText();
    void screenReaderPutsTheCaretBetweenCharacters();

private:
    // Keys as a user presses them, "|" between them: names as QKeySequence
    // spells them, or a text in quotes to type.
    static void press(QWidget *widget, const QString &keys);

    std::unique_ptr<lanyue::TextBox> m_box;
};

void TestTextBox::press(QWidget *widget, const QString &keys)
{
    for (const QString &key : keys.split(u'|', Qt::SkipEmptyParts)) {
        if (key.startsWith(u'\'')) {
            // One key a character, as a keyboard types it.
            for (char32_t c : key.mid(1, key.size() - 2).toUcs4())
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
            continue;
        }
        const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
        QVERIFY2(sequence.count() == 1, qPrintable(key));
        QTest::keyClick(widget, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

void TestTextBox::initTestCase()
{
    // Before any box is shown, as the window does.
    QAccessible::installFactory(lanyue::accessibleInterface);
}

void TestTextBox::init()
{
    m_box = std::make_unique<lanyue::TextBox>();
    m_box->resize(441, 49);
    m_box->show();
    m_box->activateWindow();
    m_box->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
}

void TestTextBox::cleanup()
{
    m_box.reset();
}

// What is pasted stays as it was, line breaks included, and what is cut is on
// the clipboard.
void TestTextBox::cutAndPasteKeepTheText()
{
    QGuiApplication::clipboard()->setText(u"first\r\nsecond\n天族"_s);
    m_box->setText(u"<>"_s);
    m_box->setCursorPosition(1);
    press(m_box.get(), u"Ctrl+V"_s);
    QCOMPARE(m_box->text(), u"<first\r\nsecond\n天族>"_s);
    press(m_box.get(), u"Shift+Home|Ctrl+X"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"<first\r\nsecond\n天族"_s);
    QCOMPARE(m_box->text(), u">"_s);
    press(m_box.get(), u"Ctrl+Z"_s);
    QCOMPARE(m_box->text(), u"<first\r\nsecond\n天族>"_s);
}

void TestTextBox::caretStaysInSight_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("Latin") << u"Xinan Dianxin "_s.repeated(2000);
    QTest::newRow("Chinese") << u"天族魔族，"_s.repeated(2000);
    QTest::newRow("Arabic and Latin") << u"abc عربي "_s.repeated(2000);
    QTest::newRow("Hebrew, right to left") << u"אבג דהו, "_s.repeated(2000);
    QTest::newRow("emoji") << u"😀👍🏽"_s.repeated(2000);
    QTest::newRow("accents") << u"e\u0301a\u0308"_s.repeated(2000);
    QTest::newRow("line breaks") << u"a\nb\r\n"_s.repeated(2000);
}

// Wherever the caret goes in a line far wider than the box, it shows, and a
// click on it puts it where it is.
void TestTextBox::caretStaysInSight()
{
    QFETCH(QString, text);
    m_box->setText(text);
    const QRect inside = m_box->contentsRect();
    const auto check = [&](const char *where) {
        const QRect caret = m_box->cursorRect();
        QVERIFY2(inside.contains(caret), where);
        const qsizetype clicked = m_box->positionAt(caret.center());
        QVERIFY2(clicked == m_box->cursorPosition(),
                 qPrintable(u"%1: caret at %2, a click there at %3"_s.arg(QLatin1StringView(where))
                                .arg(m_box->cursorPosition())
                                .arg(clicked)));
    };
    check("at the end");
    press(m_box.get(), u"Home"_s);
    check("at the start");
    m_box->setCursorPosition(text.size() / 2);
    check("in the middle, moved to");
    press(m_box.get(), u"Right|Right|Right|Ctrl+Right"_s);
    check("after moving right");
    for (int i = 0; i < 100; ++i)
        press(m_box.get(), u"Left"_s);
    check("after moving left");
    press(m_box.get(), u"End|Ctrl+Backspace|Backspace"_s);
    check("after deleting at the end");
}

// A letter under 120,000 combining marks is edited beside as any other: the
// box lays out a bounded part of the line, and a key there is answered at
// once. Each key and each repaint here took seconds while the box laid out
// tens of thousands of marks; the test's time-out fails that.
void TestTextBox::letterUnderManyCombiningMarks()
{
    const QString line = u"a"_s + QString(120'000, QChar(0x0301)) + u"b"_s;
    m_box->setText(line);
    press(m_box.get(), u"Home"_s);
    for (int i = 0; i < 25; ++i) {
        press(m_box.get(), u"'x'"_s);
        m_box->grab();
    }
    QVERIFY(m_box->text() == u"x"_s.repeated(25) + line);
    QVERIFY(m_box->contentsRect().contains(m_box->cursorRect()));
    for (int i = 0; i < 25; ++i) {
        press(m_box.get(), u"Backspace"_s);
        m_box->grab();
    }
    QVERIFY(m_box->text() == line);
    QCOMPARE(m_box->cursorPosition(), 0);
}

void TestTextBox::clickAndDoubleClick()
{
    m_box->setText(u"one two three"_s);
    const QRect t = m_box->characterRect(4);
    QVERIFY(!t.isEmpty());
    QTest::mouseClick(m_box.get(), Qt::LeftButton, {}, QPoint(t.left() + 1, t.center().y()));
    QCOMPARE(m_box->cursorPosition(), 4);
    QTest::mouseDClick(m_box.get(), Qt::LeftButton, {}, t.center());
    QCOMPARE(m_box->selectedText(), u"two"_s);
    QTest::mouseClick(m_box.get(), Qt::LeftButton, {}, t.center());
    QCOMPARE(m_box->selectedText(), u"one two three"_s); // a third click
    QTest::mouseClick(m_box.get(), Qt::LeftButton, {}, QPoint(t.left() + 1, t.center().y()));
    QTest::mouseClick(m_box.get(), Qt::LeftButton, Qt::ShiftModifier, m_box->characterRect(12).center());
    QVERIFY(m_box->selectedText().startsWith(u"two thre"_s));
}

void TestTextBox::doubleClickSelectsTheWordUnderTheMouse_data()
{
    QTest::addColumn<int>("character");
    QTest::addColumn<double>("across"); // where on the character, from its left edge (0) to its right (1)
    QTest::addColumn<QString>("word");

    QTest::newRow("first letter, left side") << 4 << 0.2 << u"two"_s;
    QTest::newRow("last letter, right side") << 6 << 0.8 << u"two"_s;
    QTest::newRow("last letter of the text, right side") << 12 << 0.8 << u"three"_s;
    QTest::newRow("beyond the end of the text") << 12 << 4.0 << u"three"_s;
    QTest::newRow("the space between, right side") << 3 << 0.8 << u" "_s;
}

void TestTextBox::doubleClickSelectsTheWordUnderTheMouse()
{
    QFETCH(int, character);
    QFETCH(double, across);
    m_box->setText(u"one two three"_s);
    const QRect place = m_box->characterRect(character);
    QVERIFY(!place.isEmpty());
    QTest::mouseDClick(m_box.get(), Qt::LeftButton, {},
                       QPoint(place.left() + qRound(place.width() * across), place.center().y()));
    QTEST(m_box->selectedText(), "word");
}

// Text dragged from another program goes where it is dropped.
void TestTextBox::dropInsertsWhereDropped()
{
    m_box->setText(u"天族魔族"_s);
    QMimeData dragged;
    dragged.setText(u"<与>"_s);
    const QPointF at = m_box->characterRect(2).topLeft() + QPointF(1, 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box.get(), &drop);
    QCOMPARE(m_box->text(), u"天族<与>魔族"_s);
}

void TestTextBox::rightToLeftLineStartsAtTheRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromTheRight");

    QTest::newRow("Latin") << u"abc def"_s << false;
    QTest::newRow("Hebrew") << u"אבג דהו"_s << true;
    QTest::newRow("Arabic") << u"عربي نص"_s << true;
    QTest::newRow("Arabic, then Latin") << u"عربي abc"_s << true;
    QTest::newRow("Latin, then Hebrew") << u"ab אבג"_s << false;
}

// A line runs the way its first letter with a direction does, as in Qt's own
// line edit: one that runs right to left starts at the box's right edge. It
// started at the left.
void TestTextBox::rightToLeftLineStartsAtTheRight()
{
    QFETCH(QString, text);
    QFETCH(bool, fromTheRight);
    m_box->setText(text);
    m_box->setCursorPosition(0);
    const QRect inside = m_box->contentsRect();
    const int start = m_box->cursorRect().center().x();
    QCOMPARE(std::abs(start - inside.right()) < 8, fromTheRight);
    QCOMPARE(std::abs(start - inside.left()) < 8, !fromTheRight);
    // A click where the caret is puts it there.
    QCOMPARE(m_box->positionAt(m_box->cursorRect().center()), 0);
}

void TestTextBox::baselineStaysPut_data()
{
    QTest::addColumn<QString>("added");

    QTest::newRow("Chinese") << u"天族"_s;
    QTest::newRow("emoji") << u"😀"_s;
    QTest::newRow("Arabic") << u"عربي"_s;
    QTest::newRow("Devanagari") << u"हिन्दी"_s;
}

// Letters stand on the same line whatever other fonts the part of the line
// that shows needs: a part was laid out at the top of the box, and a taller
// font scrolling in pushed the baseline down.
void TestTextBox::baselineStaysPut()
{
    QFETCH(QString, added);
    const auto lowestInk = [this] {
        const QImage shown = m_box->grab().toImage();
        const QRect letter = m_box->characterRect(0);
        int lowest = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = letter.left(); x <= letter.right(); ++x)
                if (shown.pixelColor(x, y).lightness() < 128)
                    lowest = y;
        return lowest;
    };
    m_box->setText(u"xxxx"_s);
    m_box->clearFocus();
    const int alone = lowestInk();
    QVERIFY(alone > 0);
    m_box->setText(u"xxxx"_s + added);
    m_box->clearFocus();
    QCOMPARE(lowestInk(), alone);
}

// Chinese is mostly typed through an input method: what it composes shows at
// the caret and only what it commits enters the text.
void TestTextBox::inputMethodComposesAndCommits()
{
    m_box->setText(u"天族"_s);
    m_box->setCursorPosition(1);
    QInputMethodEvent composing(u"mo zu"_s, {{QInputMethodEvent::Cursor, 5, 1}});
    QCoreApplication::sendEvent(m_box.get(), &composing);
    QCOMPARE(m_box->text(), u"天族"_s);
    QCOMPARE(m_box->cursorPosition(), 1);
    QVERIFY(m_box->cursorRect().left() > m_box->characterRect(0).right() + 20); // after the composed text
    QInputMethodEvent committed;
    committed.setCommitString(u"魔族"_s);
    QCoreApplication::sendEvent(m_box.get(), &committed);
    QCOMPARE(m_box->text(), u"天魔族族"_s);
    QCOMPARE(m_box->cursorPosition(), 3);
    press(m_box.get(), u"Ctrl+Z"_s);
    QCOMPARE(m_box->text(), u"天族"_s);
}

// An input method marks what it composes, most often with an underline; in
// the window's Song face at its size here, that line lies below the line's
// height and is still drawn.
void TestTextBox::compositionIsMarkedAsAsked()
{
    m_box->setFont(QFont(u"AR PL UMing CN"_s, 9));
    const QFontMetrics metrics = m_box->fontMetrics();
    QVERIFY(metrics.ascent() + metrics.underlinePos() >= metrics.height());
    m_box->setText(u"天族"_s);
    QInputMethodEvent plain(u"田租"_s, {{QInputMethodEvent::Cursor, 2, 1}});
    QCoreApplication::sendEvent(m_box.get(), &plain);
    const QImage unmarked = m_box->grab().toImage();
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    QInputMethodEvent marked(
        u"田租"_s, {{QInputMethodEvent::TextFormat, 0, 2, QVariant(underline)}, {QInputMethodEvent::Cursor, 2, 1}});
    QCoreApplication::sendEvent(m_box.get(), &marked);
    QVERIFY(m_box->grab().toImage() != unmarked);
}

// An input method is shown the text near the caret, with the caret's place
// in it, not all of a long text.
void TestTextBox::inputMethodSeesTheTextAroundTheCaret()
{
    const QString line = u"0123456789"_s.repeated(100'000);
    m_box->setText(line);
    m_box->setCursorPosition(500'003);
    const QString around = m_box->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int caret = m_box->inputMethodQuery(Qt::ImCursorPosition).toInt();
    QVERIFY(around.size() < 2'000);
    QVERIFY(caret > 0);
    QCOMPARE(around.mid(caret, 4), u"3456"_s);
    QCOMPARE(around.mid(caret - 3, 3), u"012"_s);
}

// What an input method composes shows at the caret, here just before the
// selected text: the selection is drawn, and found, after it, not on it.
void TestTextBox::composingBeforeASelection()
{
    m_box->setText(u"abcdefgh"_s);
    m_box->setSelection(6, -4);
    QCOMPARE(m_box->selectedText(), u"cdef"_s);
    QInputMethodEvent composing(u"mo zu"_s, {});
    QCoreApplication::sendEvent(m_box.get(), &composing);
    const QImage shown = m_box->grab().toImage();
    const QColor highlight = m_box->palette().color(QPalette::Highlight);
    const int composedFrom = m_box->characterRect(1).right() + 1, composedTo = m_box->cursorRect().left();
    QVERIFY(composedTo - composedFrom > 20);
    for (int x = composedFrom + 1; x < composedTo - 1; ++x)
        QVERIFY2(shown.pixelColor(x, m_box->cursorRect().top() + 1) != highlight, qPrintable(u"at x = %1"_s.arg(x)));
    for (int selected = 2; selected < 6; ++selected) {
        const QRect place = m_box->characterRect(selected);
        QVERIFY(place.left() >= composedTo);
        bool highlighted = false;
        for (int x = place.left(); x <= place.right(); ++x)
            highlighted = highlighted || shown.pixelColor(x, place.top() + 1) == highlight;
        QVERIFY2(highlighted, qPrintable(u"character %1"_s.arg(selected)));
    }
}

// An input method places its handles at the selection's two ends, each drawn
// as a caret there; with nothing selected, both are the caret.
void TestTextBox::inputMethodSeesTheSelectionsEnds()
{
    m_box->setText(u"天族魔族"_s);
    QCOMPARE(m_box->inputMethodQuery(Qt::ImAnchorRectangle).toRect(), m_box->cursorRect());
    m_box->setSelection(1, 2);
    const QRect anchor = m_box->inputMethodQuery(Qt::ImAnchorRectangle).toRect();
    QCOMPARE(anchor.left(), m_box->characterRect(1).left());
    QCOMPARE(anchor.size(), m_box->cursorRect().size());
    QCOMPARE(m_box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), m_box->characterRect(3).left());
}

void TestTextBox::inputMethodReplaces_data()
{
    QTest::addColumn<int>("from"); // where the replaced text starts, counted from the caret
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCursor");

    // The text is "0123456789", the caret after the 5.
    QTest::newRow("the word before the caret") << -3 << 3 << u"XY"_s << u"012XY6789"_s << 5;
    QTest::newRow("a letter before the caret") << -3 << 1 << u"XY"_s << u"012XY456789"_s << 5;
    QTest::newRow("across the caret") << -1 << 2 << u"XY"_s << u"01234XY789"_s << 7;
    QTest::newRow("inserted before the caret, nothing replaced") << -2 << 0 << u"XY"_s << u"0123XY456789"_s << 6;
    QTest::newRow("deleted after the caret, which stays") << 1 << 2 << QString() << u"01234569"_s << 6;
}

// An input method replaces the text around the caret, where it says, as it
// does to take back or correct what it typed.
void TestTextBox::inputMethodReplaces()
{
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, committed);
    m_box->setText(u"0123456789"_s);
    m_box->setCursorPosition(6);
    QInputMethodEvent replacing;
    replacing.setCommitString(committed, from, length);
    QCoreApplication::sendEvent(m_box.get(), &replacing);
    QTEST(m_box->text(), "result");
    QTEST(int(m_box->cursorPosition()), "resultCursor");
}

void TestTextBox::inputMethodSelects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    QTest::newRow("short text") << u"天族魔族"_s << 3;
    QTest::newRow("long text, caret at the start") << u"0123456789"_s.repeated(100'000) << 2;
    QTest::newRow("long text, caret in the middle") << u"0123456789"_s.repeated(100'000) << 500'003;
    QTest::newRow("long text, caret at the end") << u"0123456789"_s.repeated(100'000) << 1'000'000;
}

// An input method selects in the text it was shown, counting from its start:
// here, the two units before the caret.
void TestTextBox::inputMethodSelects()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    m_box->setText(text);
    m_box->setCursorPosition(cursor);
    const int caret = m_box->inputMethodQuery(Qt::ImCursorPosition).toInt();
    QInputMethodEvent selecting(QString(), {{QInputMethodEvent::Selection, caret - 2, 2}});
    QCoreApplication::sendEvent(m_box.get(), &selecting);
    QCOMPARE(m_box->selectedText(), text.mid(cursor - 2, 2));
    QCOMPARE(m_box->cursorPosition(), cursor);
}

// A screen reader asks for the word at the caret at each move; in a long text
// the answer is the one it gets in a short text of the same words, wherever
// that answer lies inside them.
void TestTextBox::screenReaderWordsInALongText()
{
    const QString around = u"word word 天族, word. Word"_s;
    const QString filler = u"word "_s.repeated(100'000);
    lanyue::TextBox shortBox;
    shortBox.setText(around);
    m_box->setText(filler + around + filler);
    QAccessibleTextInterface *inLong = QAccessible::queryAccessibleInterface(m_box.get())->textInterface();
    QAccessibleTextInterface *inShort = QAccessible::queryAccessibleInterface(&shortBox)->textInterface();
    QVERIFY(inLong && inShort);
    int compared = 0;
    using Search = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    for (Search search : {&QAccessibleTextInterface::textAtOffset, &QAccessibleTextInterface::textBeforeOffset,
                          &QAccessibleTextInterface::textAfterOffset})
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary})
            for (int offset = 1; offset < around.size() - 1; ++offset) {
                int shortStart = -1, shortEnd = -1, longStart = -1, longEnd = -1;
                const QString expected = (inShort->*search)(offset, boundary, &shortStart, &shortEnd);
                if (shortStart <= 0 || shortEnd >= around.size())
                    continue; // the words around differ there
                ++compared;
                QCOMPARE((inLong->*search)(int(filler.size()) + offset, boundary, &longStart, &longEnd), expected);
                QCOMPARE(longStart - int(filler.size()), shortStart);
                QCOMPARE(longEnd - int(filler.size()), shortEnd);
            }
    QVERIFY(compared > 100);
}

// A screen reader that counts code points, where the box counts UTF-16
// units, can put the caret or a selection's end inside a surrogate pair;
// it goes before the pair, and what is typed there leaves the emoji whole.
void TestTextBox::screenReaderPutsTheCaretBetweenCharacters()
{
    m_box->setText(u"a😀b"_s);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(m_box.get())->textInterface();
    text->setSelection(0, 0, 2);
    QCOMPARE(m_box->selectedText(), u"a"_s);
    text->setCursorPosition(2);
    QCOMPARE(m_box->cursorPosition(), 1);
    press(m_box.get(), u"'x'"_s);
    QCOMPARE(m_box->text(), u"ax😀b"_s);
}

QTEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
