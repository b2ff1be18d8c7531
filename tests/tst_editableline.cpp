/*
 * Drives lanyue::EditableLine with key events built by hand and checks its text, caret and
 * selection afterwards, along with its direction, its character and word stops, and the limit on
 * its undo history. Each editing row sets a text and a caret, then plays a key script through
 * press. press turns the "|"-separated tokens into QKeyEvents and hands them straight to
 * processKey. The clipboard is the only state shared across rows: editing sets it before each row,
 * and undoHistoryHasALimit sets it before each paste. Every position counts UTF-16 units, so a
 * surrogate pair or a letter with its combining accent spans two.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include "editableline.h"

using namespace Qt::StringLiterals;

// The editing of a one-line box, without the box: keys given straight to
// the line, and what it holds after them.
class TestEditableLine : public QObject
{
    Q_OBJECT

private slots:
    void editing_data();
    void editing();
    void direction_data();
    void direction();
    void characters_data();
    void characters();
    void words_data();
    void words();
    void longLineEditedAtBothEnds();
    void undoHistoryHasALimit();

private:
    // Keys as a user presses them, "|" between them: names as QKeySequence
    // spells them, or a text in quotes to type.
    static void press(lanyue::EditableLine &line, const QString &keys);
};

// A quoted token is typed one code point at a time, with Key_unknown and the character as the
// event text. Any other token is parsed as a portable key sequence and sent with empty text, so a
// combination such as Ctrl+A never inserts a character. For example, "Ctrl+A|'x'" gives two
// events: Ctrl+A, then a key whose text is "x".
void TestEditableLine::press(lanyue::EditableLine &line, const QString &keys)
{
    // The event is a local of this lambda, so the pointer handed to processKey is valid only for
    // the length of that call.
    const auto send = [&line](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        line.processKey(&event);
    };
    for (const QString &key : keys.split(u'|', Qt::SkipEmptyParts)) {
        // mid(1, size - 2) drops the two quote marks. toUcs4 keeps an emoji as one event carrying
        // its two-unit text, instead of two lone halves.
        if (key.startsWith(u'\'')) {
            // One key a character, as a keyboard types it.
            for (char32_t c : key.mid(1, key.size() - 2).toUcs4())
                send(Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
            continue;
        }
        const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
        // A token must parse to exactly one combination; otherwise the failure names the token and
        // press returns early.
        QVERIFY2(sequence.count() == 1, qPrintable(key));
        // The single QKeyCombination is split back into key and modifiers, which is the form
        // QKeyEvent takes.
        send(sequence[0].key(), sequence[0].keyboardModifiers(), QString());
    }
}

// text and cursor give the starting state and keys the script. result, resultCursor and selected
// give the expected end state; selected is empty when nothing should be left selected.
void TestEditableLine::editing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCursor");
    QTest::addColumn<QString>("selected");

    QTest::newRow("typing at the caret") << u"abcd"_s << 2 << u"'XY'"_s << u"abXYcd"_s << 4 << QString();
    QTest::newRow("typing Chinese") << u""_s << 0 << u"'天族'"_s << u"天族"_s << 2 << QString();
    QTest::newRow("typing replaces the selection") << u"abc"_s << 3 << u"Ctrl+A|'x'"_s << u"x"_s << 1 << QString();
    QTest::newRow("Home and End") << u"abc"_s << 1 << u"End|'!'|Home|'>'"_s << u">abc!"_s << 1 << QString();
    // In "a😀b" the pair takes units 1 and 2 and b sits at 3. One Right from 1 lands on 3, and '_'
    // is typed there, leaving the caret at 4.
    QTest::newRow("Right over a surrogate pair") << u"a😀b"_s << 1 << u"Right|'_'"_s << u"a😀_b"_s << 4 << QString();
    // A caret put by a program or a screen reader, which may count code
    // points, between the halves of a surrogate pair goes before the pair.
    QTest::newRow("typing where the caret was put inside a surrogate pair")
        << u"a😀b"_s << 2 << u"'x'"_s << u"ax😀b"_s << 2 << QString();
    // The caret put at 2 falls back to 1, so Delete takes both halves of the pair, leaving "ab"
    // with the caret at 1.
    QTest::newRow("Delete where the caret was put inside a surrogate pair")
        << u"a😀b"_s << 2 << u"Delete"_s << u"ab"_s << 1 << QString();
    // From 3, one Left passes both the e and its accent to reach 1. '_' goes in at 1 and the caret
    // ends at 2.
    QTest::newRow("Left over a letter and its accent")
        << u"xe\u0301"_s << 3 << u"Left|'_'"_s << u"x_e\u0301"_s << 2 << QString();
    QTest::newRow("Backspace takes the accent, not the letter")
        << u"e\u0301"_s << 2 << u"Backspace"_s << u"e"_s << 1 << QString();
    QTest::newRow("Backspace takes a whole surrogate pair")
        << u"a😀"_s << 3 << u"Backspace"_s << u"a"_s << 1 << QString();
    QTest::newRow("Delete takes a letter with its accent")
        << u"e\u0301x"_s << 0 << u"Delete"_s << u"x"_s << 0 << QString();
    QTest::newRow("Backspace at the start does nothing") << u"ab"_s << 0 << u"Backspace"_s << u"ab"_s << 0 << QString();
    QTest::newRow("Delete at the end does nothing") << u"ab"_s << 2 << u"Delete"_s << u"ab"_s << 2 << QString();
    QTest::newRow("Shift+Right selects") << u"abcdef"_s << 1 << u"Shift+Right|Shift+Right"_s << u"abcdef"_s << 3
                                         << u"bc"_s;
    QTest::newRow("Shift+Home selects back to the start")
        << u"abcdef"_s << 4 << u"Shift+Home"_s << u"abcdef"_s << 0 << u"abcd"_s;
    // Shift+End selects from 1 and Home collapses the selection to 0. Shift+Right selects "a", and
    // Right then leaves the caret at 1, the selection's end, without moving one further. So '_'
    // lands at 1 and the caret ends at 2.
    QTest::newRow("Right ends a selection at its end")
        << u"abcdef"_s << 1 << u"Shift+End|Home|Shift+Right|Right|'_'"_s << u"a_bcdef"_s << 2 << QString();
    QTest::newRow("Ctrl+Right goes to the next word")
        << u"one two"_s << 0 << u"Ctrl+Right|'_'"_s << u"one _two"_s << 5 << QString();
    QTest::newRow("Ctrl+Left goes back a word")
        << u"one two"_s << 7 << u"Ctrl+Left|'_'"_s << u"one _two"_s << 5 << QString();
    // The caret's next stop is looked for in the text around it; a word
    // longer than that ends the move inside it, between letters, never between
    // a letter and its accent.
    QTest::newRow("Ctrl+Right in a very long word with accents")
        << u"x"_s + u"e\u0301"_s.repeated(200) << 0 << u"Ctrl+Right|'_'"_s
        << u"x"_s + u"e\u0301"_s.repeated(127) + u"_"_s + u"e\u0301"_s.repeated(73) << 256 << QString();
    // 200 accented pairs plus "x" make 401 units. From 401 the caret stops at 2×73 = 146, which is
    // 255 units back, and '_' leaves it at 147. In the row above the caret also travels 255 units,
    // 1 + 2×127, stopping between pairs rather than inside one.
    QTest::newRow("Ctrl+Left in a very long word with accents")
        << u"e\u0301"_s.repeated(200) + u"x"_s << 401 << u"Ctrl+Left|'_'"_s
        << u"e\u0301"_s.repeated(73) + u"_"_s + u"e\u0301"_s.repeated(127) + u"x"_s << 147 << QString();
    // After two moves the caret is at 4, and '_' typed there leaves it at 5.
    QTest::newRow("Ctrl+Right over a Chinese word")
        << u"更改用户的全名"_s << 0 << u"Ctrl+Right|Ctrl+Right|'_'"_s << u"更改用户_的全名"_s << 5 << QString();
    // From 4, one Ctrl+Left stops at 2. '_' typed there leaves the caret at 3.
    QTest::newRow("Ctrl+Left over a Chinese word")
        << u"更改用户的全名"_s << 4 << u"Ctrl+Left|'_'"_s << u"更改_用户的全名"_s << 3 << QString();
    // From the end, at 6, Ctrl+Backspace removes the last two characters as one word, leaving 4.
    QTest::newRow("Ctrl+Backspace deletes a Chinese word")
        << u"显示帮助信息"_s << 6 << u"Ctrl+Backspace"_s << u"显示帮助"_s << 4 << QString();
    // The stop falls after the space, at 3, just as it would between two Latin words. '_' then
    // leaves the caret at 4.
    QTest::newRow("Ctrl+Right from Latin into Chinese")
        << u"ab 天族"_s << 0 << u"Ctrl+Right|'_'"_s << u"ab _天族"_s << 4 << QString();
    QTest::newRow("Ctrl+Backspace deletes the word before")
        << u"one two"_s << 7 << u"Ctrl+Backspace"_s << u"one "_s << 4 << QString();
    QTest::newRow("Ctrl+Delete deletes the word after")
        << u"one two"_s << 0 << u"Ctrl+Delete"_s << u"two"_s << 0 << QString();
    // The three characters come as three separate events, yet a single undo removes them all.
    QTest::newRow("typing is one step to undo") << u"ab"_s << 2 << u"'cde'|Ctrl+Z"_s << u"ab"_s << 2 << QString();
    // Undo left the restored text selected, and what was typed next
    // replaced it.
    QTest::newRow("Backspaces are one step to undo, nothing selected after")
        << u"abcd"_s << 4 << u"Backspace|Backspace|Backspace|Ctrl+Z|'x'"_s << u"abcdx"_s << 5 << QString();
    // Home then Right puts the caret at 1, and Delete removes "b". Undo puts "b" back with the
    // caret at 1 and nothing selected, so 'x' goes in at 1, giving "axbcd" with the caret at 2.
    QTest::newRow("undo of Delete leaves the caret before the text")
        << u"abcd"_s << 0 << u"Home|Right|Delete|Ctrl+Z|'x'"_s << u"axbcd"_s << 2 << QString();
    // Backspace at 2 removes "b" (giving "acd", caret 1) and Delete removes "c" (giving "ad").
    // Undo restores only the "c", so the Backspace step stays done.
    QTest::newRow("Backspace and Delete are two steps")
        << u"abcd"_s << 2 << u"Backspace|Delete|Ctrl+Z"_s << u"acd"_s << 1 << QString();
    // Typing over a selection took two steps to undo.
    QTest::newRow("typing over a selection is one step to undo")
        << u"old"_s << 3 << u"Ctrl+A|'xyz'|Ctrl+Z"_s << u"old"_s << 3 << u"old"_s;
    // Redo brings back the whole typed replacement, "xyz", with the caret at its end and no
    // selection left.
    QTest::newRow("typing on after a selection was typed over, redone")
        << u"old"_s << 3 << u"Ctrl+A|'xyz'|Ctrl+Z|Ctrl+Shift+Z"_s << u"xyz"_s << 3 << QString();
    QTest::newRow("undo of a deleted word leaves the caret where it was")
        << u"one two"_s << 7 << u"Ctrl+Backspace|Ctrl+Z"_s << u"one two"_s << 7 << QString();
    // Shift+Left from 6 selects the "w". Ctrl+Backspace removes just that one unit, not the word,
    // and leaves the caret at 5.
    QTest::newRow("Ctrl+Backspace deletes only the selection")
        << u"one two"_s << 6 << u"Shift+Left|Ctrl+Backspace"_s << u"one to"_s << 5 << QString();
    QTest::newRow("Ctrl+Shift+Backspace deletes the word before")
        << u"one two"_s << 7 << u"Ctrl+Shift+Backspace"_s << u"one "_s << 4 << QString();
    QTest::newRow("Shift+Backspace deletes back") << u"ab"_s << 2 << u"Shift+Backspace"_s << u"a"_s << 1 << QString();
    // Left then Right returns the caret to where it was, yet still closes the step. "cd" therefore
    // becomes a step of its own, and one undo removes only it.
    QTest::newRow("a move ends a step") << u""_s << 0 << u"'ab'|Left|Right|'cd'|Ctrl+Z"_s << u"ab"_s << 2 << QString();
    QTest::newRow("undo brings a deleted selection back")
        << u"keep me"_s << 7 << u"Ctrl+A|Delete|Ctrl+Z"_s << u"keep me"_s << 7 << u"keep me"_s;
    // The clipboard holds "pasted", set in editing. 'c', the paste and 'd' are three steps, so two
    // undos take away 'd' and the paste but keep "abc".
    QTest::newRow("paste is a step of its own")
        << u"ab"_s << 2 << u"'c'|Ctrl+V|'d'|Ctrl+Z|Ctrl+Z"_s << u"abc"_s << 3 << QString();
    // Shift+Left selects "d" at 2..3. Undoing the paste restores that selection, with the caret at
    // its start, 2.
    QTest::newRow("paste over a selection is one step")
        << u"old"_s << 3 << u"Shift+Left|Ctrl+V|Ctrl+Z"_s << u"old"_s << 2 << u"d"_s;
    QTest::newRow("redo after undo") << u"ab"_s << 2 << u"'c'|Ctrl+Z|Ctrl+Shift+Z"_s << u"abc"_s << 3 << QString();
    // Typing 'd' after the undo drops the undone 'c' from the history, so Ctrl+Shift+Z finds
    // nothing to redo.
    QTest::newRow("an edit after undo ends redo")
        << u"ab"_s << 2 << u"'c'|Ctrl+Z|'d'|Ctrl+Shift+Z"_s << u"abd"_s << 3 << QString();
    // The text given to setText is the bottom of the history. Extra undos leave both the text and
    // the caret unchanged.
    QTest::newRow("undo goes no further than the text set")
        << u"ab"_s << 2 << u"Ctrl+Z|Ctrl+Z"_s << u"ab"_s << 2 << QString();
    QTest::newRow("Return changes nothing") << u"ab"_s << 2 << u"Return"_s << u"ab"_s << 2 << QString();
    QTest::newRow("Ctrl with a letter types nothing") << u"ab"_s << 2 << u"Ctrl+Q"_s << u"ab"_s << 2 << QString();
    // A line runs the way its first letter with a direction does, and the
    // arrows move the caret the way they point. Right went forward in the
    // text, leftwards on the screen.
    QTest::newRow("right to left: Right from the start stays")
        << u"אבג דהו"_s << 0 << u"Right|Right"_s << u"אבג דהו"_s << 0 << QString();
    // Both Lefts move forward in the stored text, 0 to 2. 'x' goes in at 2 and the caret ends at
    // 3.
    QTest::newRow("right to left: Left goes forward")
        << u"אבג דהו"_s << 0 << u"Left|Left|'x'"_s << u"אבxג דהו"_s << 3 << QString();
    // Four letters and a space put the start of the second word at 5.
    QTest::newRow("right to left: Ctrl+Left goes to the next word")
        << u"عربي نص"_s << 0 << u"Ctrl+Left"_s << u"عربي نص"_s << 5 << QString();
    QTest::newRow("right to left: Shift+Left selects forward")
        << u"אבג"_s << 0 << u"Shift+Left|Shift+Left"_s << u"אבג"_s << 2 << u"אב"_s;
    // The first strong letter is Hebrew, so the line runs right to left even though it starts with
    // digits. Right therefore moves back in the text, from 3 to 2, and 'x' typed there leaves the
    // caret at 3.
    QTest::newRow("right to left after digits and spaces")
        << u"12 אבג"_s << 3 << u"Right|'x'"_s << u"12x אבג"_s << 3 << QString();
    // The line runs left to right because of "ab". Right still moves forward inside the Hebrew
    // word, from 3 to 4, and 'x' leaves the caret at 5.
    QTest::newRow("left to right with a right-to-left word")
        << u"ab אב"_s << 3 << u"Right|'x'"_s << u"ab אxב"_s << 5 << QString();
}

void TestEditableLine::editing()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, keys);

    // The clipboard is set before the line exists, so any Ctrl+V in a row pastes "pasted" whatever
    // an earlier test left there.
    QGuiApplication::clipboard()->setText(u"pasted"_s);
    lanyue::EditableLine line;
    line.setText(text);
    line.moveCursor(cursor);
    press(line, keys);
    QTEST(line.text(), "result");
    // cursor() is cast to int to match the int column it is compared with.
    QTEST(int(line.cursor()), "resultCursor");
    QTEST(line.selectedText(), "selected");
}

void TestEditableLine::direction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightToLeft");

    // Empty text and digits alike have no strong letter, and both count as left to right.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("Latin") << u"abc"_s << false;
    QTest::newRow("Chinese") << u"天族"_s << false;
    QTest::newRow("Hebrew") << u"אבג"_s << true;
    QTest::newRow("Arabic") << u"عربي"_s << true;
    // Digits, spaces and the dash have no direction of their own, so the Arabic letter decides. In
    // the next row "abc" comes first and decides instead.
    QTest::newRow("digits and spaces, then Arabic") << u"12 - عربي abc"_s << true;
    QTest::newRow("Latin, then Arabic") << u"abc عربي"_s << false;
    QTest::newRow("digits only") << u"123"_s << false;
}

// The line's direction is its first strong letter's, read again after each change.
void TestEditableLine::direction()
{
    QFETCH(QString, text);
    lanyue::EditableLine line;
    // The line starts left to right with "x". A true result can therefore come only from
    // replaceSelection reading the direction again.
    line.setText(u"x"_s);
    QVERIFY(!line.isRightToLeft());
    line.selectAll();
    line.replaceSelection(text);
    QTEST(line.isRightToLeft(), "rightToLeft");
}

void TestEditableLine::characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stops"); // every stop of the caret from the start, by Right

    // The stops list every boundary from 0 to the end, so the last entry is always the text's
    // size.
    QTest::newRow("letters") << u"ab"_s << QList<int>{0, 1, 2};
    QTest::newRow("letter and accent") << u"e\u0301x"_s << QList<int>{0, 2, 3};
    QTest::newRow("surrogate pair") << u"a😀"_s << QList<int>{0, 1, 3};
    // A thumb with a skin tone is two surrogate pairs, and the flag is two regional indicators.
    // Each group takes 4 units and makes one character.
    QTest::newRow("emoji with a skin tone") << u"👍🏽a"_s << QList<int>{0, 4, 5};
    QTest::newRow("flag") << u"🇨🇳a"_s << QList<int>{0, 4, 5};
    // Three surrogate pairs joined by two zero-width joiners make 8 units with no stop inside.
    QTest::newRow("family joined by ZWJ") << u"👨‍👩‍👧"_s << QList<int>{0, 8};
    QTest::newRow("Hangul syllable from jamo") << u"\u1100\u1161x"_s << QList<int>{0, 2, 3};
    // CR LF is one stop spanning 2 units, from 1 to 3.
    QTest::newRow("CR LF") << u"a\r\nb"_s << QList<int>{0, 1, 3, 4};
}

// The caret stops between characters as a reader counts them, both ways.
void TestEditableLine::characters()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, stops);
    lanyue::EditableLine line;
    line.setText(text);
    QList<int> forward{0}, backward{int(text.size())};
    // Each call must return a position past at, or the walk never reaches the end.
    for (qsizetype at = 0; at < text.size();)
        forward.append(int(at = line.nextCharacter(at)));
    // Walking back and prepending yields an ascending list, so both walks can be compared with the
    // same stops.
    for (qsizetype at = text.size(); at > 0;)
        backward.prepend(int(at = line.previousCharacter(at)));
    QCOMPARE(forward, stops);
    QCOMPARE(backward, stops);
}

void TestEditableLine::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");

    QTest::newRow("a word's first letter") << u"one two"_s << 4 << u"two"_s;
    QTest::newRow("a word's last letter") << u"one two"_s << 6 << u"two"_s;
    // Position 7 equals the text's size, and wordAt then gives the word that ends there.
    QTest::newRow("past the end, the last word") << u"one two"_s << 7 << u"two"_s;
    QTest::newRow("the space between") << u"one two"_s << 3 << u" "_s;
    QTest::newRow("an apostrophe inside a word") << u"don't go"_s << 1 << u"don't"_s;
    QTest::newRow("a decimal number") << u"pi 3.14"_s << 6 << u"3.14"_s;
    QTest::newRow("accented letters") << u"café au"_s << 2 << u"café"_s;
    QTest::newRow("a mark") << u"one, two"_s << 3 << u","_s;
    // An empty text gives an empty range, and mid(0, 0) of it is empty.
    QTest::newRow("empty text") << QString() << 0 << QString();
    // Chinese has no spaces between words; a dictionary knows them. Each
    // character was taken for a word.
    QTest::newRow("Chinese: a word of two") << u"我们今天去北京大学看看。"_s << 5 << u"北京"_s;
    // Position 8 is the second character of a two-character word beginning at 7, so the range
    // reaches back to 7.
    QTest::newRow("Chinese: its second character") << u"我们今天去北京大学看看。"_s << 8 << u"大学"_s;
    QTest::newRow("Chinese: a word of one") << u"我们今天去北京大学看看。"_s << 4 << u"去"_s;
    QTest::newRow("Chinese: a mark after") << u"更改用户的全名。"_s << 7 << u"。"_s;
    // Position 7 counts the four Latin letters and the space, so it is the third Chinese
    // character.
    QTest::newRow("Chinese after Latin") << u"chfn 更改用户的全名"_s << 7 << u"用户"_s;
    QTest::newRow("Japanese") << u"東京に行きます"_s << 1 << u"東京"_s;
}

// A word as a reader means it, for a double click.
void TestEditableLine::words()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    lanyue::EditableLine line;
    line.setText(text);
    // The pair is a half-open range [start, end), cut from the text with mid.
    const auto [start, end] = line.wordAt(position);
    QTEST(text.mid(start, end - start), "word");
}

void TestEditableLine::longLineEditedAtBothEnds()
{
    // Four units repeated 250,000 times make 1,000,000 units.
    const QString text = u"Abc天"_s.repeated(250'000);
    lanyue::EditableLine line;
    line.setText(text);
    // setText leaves the caret at the end, so 'x' is appended there. Home and 'y' put a "y" at 0,
    // the two Rights reach 3, and Delete removes the "c".
    press(line, u"'x'|Home|'y'|Right|Right|Delete"_s);
    QCOMPARE(line.text().size(), text.size() + 1);
    // QVERIFY rather than QCOMPARE, so a mismatch does not print two strings of a million units.
    QVERIFY(line.text() == u"yAb天"_s + text.mid(4) + u"x"_s);
    // The script holds three steps: 'x', 'y' and the Delete, each ended by a move. Any undo past
    // the third does nothing at the text set.
    press(line, u"Ctrl+Z|Ctrl+Z|Ctrl+Z|Ctrl+Z"_s);
    QVERIFY(line.text() == text);
    // Deleting all million units is one step, and it fits in the history, so one undo brings the
    // text back.
    press(line, u"Ctrl+A|Backspace"_s);
    QCOMPARE(line.text(), QString());
    press(line, u"Ctrl+Z"_s);
    QVERIFY(line.text() == text);
}

// The history holds up to 4 M units of text, so that a box emptied of a
// pasted text of megabytes gives its memory back.
void TestEditableLine::undoHistoryHasALimit()
{
    const QString first = u"a"_s.repeated(3'000'000), second = u"b"_s.repeated(2'000'000);
    lanyue::EditableLine line;
    // End puts each paste after what is already there and closes any open step first. The
    // clipboard is refilled before every paste.
    const auto pasteAtTheEnd = [&line](const QString &pasted) {
        QGuiApplication::clipboard()->setText(pasted);
        press(line, u"End|Ctrl+V"_s);
    };
    pasteAtTheEnd(first);
    pasteAtTheEnd(second);
    // After two pastes the history would hold 3 M + 2 M = 5 M units. Only the 2 M paste stays, and
    // undoing it leaves the first text.
    press(line, u"Ctrl+Z"_s);
    QVERIFY(line.text() == first);
    QVERIFY(!line.isUndoAvailable()); // the first paste went to make room
    // Deleting the whole 3 M-unit text makes a 3 M-unit step, and undo restores it.
    press(line, u"Ctrl+A|Backspace|Ctrl+Z"_s);
    QVERIFY(line.text() == first); // 3 M units fit
    pasteAtTheEnd(second);
    // The text is now 3 M + 2 M = 5 M units, and deleting it all is a single step of 5 M.
    press(line, u"Ctrl+A|Backspace"_s);
    QCOMPARE(line.text(), QString());
    QVERIFY(!line.isUndoAvailable()); // 5 M units do not
}

QTEST_MAIN(TestEditableLine)
#include "tst_editableline.moc"
