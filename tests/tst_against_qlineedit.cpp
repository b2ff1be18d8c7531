/*
 * Plays each scripted session twice, on a Stage holding a QLineEdit and on one holding
 * lanyue::TextBox, and compares the two Outcome values, with the QLineEdit's as the expectation.
 * Stage::play seeds both clipboards, sets the text and records the caret's x at every position. It
 * then hands each '|'-separated step to perform, which types, sets a clipboard, tabs in, waits,
 * opens the context menu, sends mouse events built by mouseStep through send, or else clicks a key
 * sequence. The eventTime clock is shared by both stages and only moves forward, so Qt counts
 * double clicks by the scripted times and not by real time.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "textbox.h"

using namespace Qt::StringLiterals;

// The window's text box and Qt's own line edit, given the same keys, clicks,
// drags and pastes: what each then holds, where its caret and selection are,
// and what it left on the clipboards. Each case matches, or differs on
// purpose for the reason the desktop notes give (the "difference" column
// names it there); a difference that goes away fails too.
class TestAgainstQLineEdit : public QObject
{
    Q_OBJECT

private slots:
    // Each row has a starting text, a '|'-separated script, and either an empty difference, which
    // means the outcomes must match, or the name of a known difference.
    void sameAsQLineEdit_data();
    // Each row builds a fresh pair of stages, so nothing carries over between rows except
    // eventTime and the application's clipboards.
    void sameAsQLineEdit();
};

namespace {

// The mouse events' clock, ahead of every event sent before, in either box.
qint64 eventTime = 1'000'000;

// What a user sees of a box after a script.
struct Outcome
{
    QString text;
    // The caret position, in UTF-16 units.
    int cursor;
    // For a QLineEdit with nothing selected, this is the caret (see Ask), so both boxes report the
    // same value in that case.
    int selectionStart;
    QString selected;
    // Read back after the script. play seeds "clip" and "primary" first, so an unchanged value
    // shows that the script put nothing there.
    QString clipboard;
    QString primary;
    QStringList menu; // the context menu's entries, "-" before a disabled one

    // The defaulted comparison checks every field, including the menu entries in order.
    bool operator==(const Outcome &) const = default;
    QString toString() const
    {
        const auto shown = [](const QString &text) {
            // Long values are cut to 60 units and followed by the full length. For example, the
            // 40,000-character paste shows 60 x's, then "… (40000 units)".
            return text.size() <= 60 ? text : text.left(60) + u"… (%1 units)"_s.arg(text.size());
        };
        return u"text \"%1\", caret %2, selected \"%3\" from %4, clipboard \"%5\", primary \"%6\", menu %7"_s.arg(
            shown(text), QString::number(cursor), shown(selected), QString::number(selectionStart), shown(clipboard),
            shown(primary), menu.join(u", "_s));
    }
};

// The same questions asked of either box.
template <typename Box> struct Ask;
// QLineEdit::selectionStart returns -1 when nothing is selected, so the caret stands in for it to
// match what the text box reports.
template <> struct Ask<QLineEdit>
{
    static int selectionStart(const QLineEdit &box)
    {
        return box.hasSelectedText() ? box.selectionStart() : box.cursorPosition();
    }
};
// Converted to int to match the Outcome field.
template <> struct Ask<lanyue::TextBox>
{
    static int selectionStart(const lanyue::TextBox &box) { return int(box.selectionStart()); }
};

// A window with a button before the box, for the focus to come from.
template <typename Box> class Stage
{
public:
    Stage()
    {
        // Both stages use the same window and box sizes, so the same positions fall at comparable
        // places and the same mouse script means the same thing to each box.
        m_window.resize(461, 100);
        auto *layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_button = new QPushButton(u"before"_s));
        layout->addWidget(m_box = new Box);
        m_box->setFixedSize(441, 49);
        // The window must be shown before play can activate it and mouse events can reach it
        // through its window handle.
        m_window.show();
    }

    // Plays a script on the box, starting from text, and tells the outcome.
    Outcome play(const QString &text, const QString &script)
    {
        // No click of the last script counts with the first of this one.
        eventTime += 10'000;
        m_window.activateWindow();
        // If activation fails, the outcome carries the message as its text with -1 positions, and
        // the comparison prints it.
        if (!QTest::qWaitForWindowActive(&m_window))
            return {u"the window did not become active"_s, -1, -1, {}, {}, {}, {}};
        // Both clipboards are reset before every script, so leftovers from an earlier row or the
        // other stage cannot count.
        QGuiApplication::clipboard()->setText(u"clip"_s);
        QGuiApplication::clipboard()->setText(u"primary"_s, QClipboard::Selection);
        m_box->setFocus(Qt::OtherFocusReason);
        // Where each position is, measured with the caret, before the script.
        m_box->setText(text);
        m_boundaries.clear();
        // Records text.size() + 1 x coordinates, one for each caret position including the end.
        // For "abc" that is four values. mouseStep later uses them to turn a position into a
        // point.
        for (int position = 0; position <= text.size(); ++position) {
            m_box->setCursorPosition(position);
            m_boundaries.append(m_box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x());
        }
        // Setting the text again leaves the box as setText does, so the caret moves made while
        // measuring are not part of the state the script starts from.
        m_box->setText(text);
        QStringList menu;
        // Empty parts are skipped, so a script cannot carry a literal '|'. The first step that
        // fails ends the script with an outcome that names it.
        for (const QString &step : script.split(u'|', Qt::SkipEmptyParts))
            if (!perform(step, menu))
                return {u"the script's step \"%1\" failed"_s.arg(step), -1, -1, {}, {}, {}, {}};
        // The outcome is read only after every step has been handled, including the processEvents
        // calls in send.
        return {m_box->text(),
                int(m_box->cursorPosition()),
                Ask<Box>::selectionStart(*m_box),
                m_box->selectedText(),
                QGuiApplication::clipboard()->text(),
                QGuiApplication::clipboard()->text(QClipboard::Selection),
                menu};
    }

private:
    bool perform(const QString &step, QStringList &menu)
    {
        // The verb is the first word and the argument is the rest. For example, "menu Select All"
        // gives verb "menu" and argument "Select All".
        const QString verb = step.section(u' ', 0, 0);
        const QString argument = step.section(u' ', 1);
        // A quoted step such as 'cde' sends c, d, then e. mid drops both quotes, and toUcs4 makes
        // a character outside the BMP a single key event carrying both surrogate halves.
        if (step.startsWith(u'\'')) {
            // One key a character, as a keyboard types it.
            for (char32_t c : step.mid(1, step.size() - 2).toUcs4())
                QTest::sendKeyEvent(QTest::Click, m_box, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
        } else if (verb == u"clipboard"_s) {
            // The argument keeps its spaces and line breaks, as in "clipboard x\ny".
            QGuiApplication::clipboard()->setText(argument);
        } else if (verb == u"primary"_s) {
            QGuiApplication::clipboard()->setText(argument, QClipboard::Selection);
        } else if (verb == u"tab"_s) {
            // The focus comes to the box from the button, by Tab.
            m_button->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(m_button, Qt::Key_Tab);
            // The step fails unless the Tab actually moved the focus into the box.
            return m_box->hasFocus();
        } else if (verb == u"wait"_s) {
            // Longer than a double click takes.
            const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
            QTest::qWait(interval);
            // send stamps events with eventTime and not the wall clock, so the clock must also
            // move on by the waited time.
            eventTime += interval;
        } else if (verb == u"menu"_s) {
            // A new menu is built for each step and is never shown. The unique_ptr deletes it when
            // this branch ends.
            std::unique_ptr<QMenu> shown(m_box->createStandardContextMenu());
            menu.clear();
            QAction *chosen = nullptr;
            for (QAction *action : shown->actions()) {
                if (action->isSeparator())
                    continue;
                const QString caption = action->text();
                // Separators are left out. Disabled entries get a leading "-", so the enabled
                // state takes part in the comparison.
                menu.append((action->isEnabled() ? QString() : u"-"_s) + caption);
                // The argument is matched against the caption up to the tab, with & removed. For
                // example, "&Undo\tCtrl+Z" matches "Undo".
                if (caption.section(u'\t', 0, 0).remove(u'&') == argument)
                    chosen = action;
            }
            // A bare "menu" only records the entries. A named entry that is not found fails the
            // step.
            if (!argument.isEmpty() && !chosen)
                return false;
            if (chosen)
                chosen->trigger();
        } else if (const std::optional<Mouse> mouse = mouseStep(verb, argument)) {
            for (const auto &[type, button] : mouse->events)
                send(type, button, mouse->place, mouse->modifiers);
        } else {
            // PortableText accepts names such as "Shift+Ins", "Ctrl+Shift+Z" and "Alt+Backspace".
            const QKeySequence sequence = QKeySequence::fromString(step, QKeySequence::PortableText);
            // Exactly one key combination is allowed, so a chord such as "Ctrl+K, Ctrl+U" or a
            // step that parses to no known key fails.
            if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
                return false;
            QTest::keyClick(m_box, sequence[0].key(), sequence[0].keyboardModifiers());
        }
        return true;
    }

    struct Mouse
    {
        // Each pair is one event: its type and the button it concerns, sent in order at one point.
        std::vector<std::pair<QEvent::Type, Qt::MouseButton>> events;
        QPoint place;
        Qt::KeyboardModifiers modifiers;
    };

    // "click 4" at the caret's place before the fifth character; "dclick 4"
    // and "tclick 4" on the middle of that character; "press", "move",
    // "release", "shift-click" and "middle" at the caret's place.
    std::optional<Mouse> mouseStep(const QString &verb, const QString &argument) const
    {
        bool number = false;
        const int position = argument.toInt(&number);
        // Valid positions run from 0 to text.size(), the range m_boundaries covers.
        if (!number || position < 0 || position >= m_boundaries.size())
            return std::nullopt;
        const int y = m_box->height() / 2;
        // The midpoint of the caret x before and after the character. For example, caret x values
        // of 10 and 18 give 14. At the end position there is no next character, so the caret x
        // itself is used.
        const int onCharacter = position + 1 < m_boundaries.size()
            ? (m_boundaries[position] + m_boundaries[position + 1]) / 2
            : m_boundaries[position];
        using E = QEvent;
        constexpr auto left = Qt::LeftButton;
        const std::pair<E::Type, Qt::MouseButton> press{E::MouseButtonPress, left},
            release{E::MouseButtonRelease, left};
        if (verb == u"click"_s)
            return Mouse{{press, release}, {m_boundaries[position], y}, {}};
        if (verb == u"shift-click"_s)
            return Mouse{{press, release}, {m_boundaries[position], y}, Qt::ShiftModifier};
        // Four events at one point, 20 ms apart in send, fall inside the double-click interval, so
        // Qt reports the second press as a double click.
        if (verb == u"dclick"_s)
            return Mouse{{press, release, press, release}, {onCharacter, y}, {}};
        // Leaves the button down after the double click, so the following move and release steps
        // drag from a word selection.
        if (verb == u"dclick-hold"_s)
            return Mouse{{press, release, press}, {onCharacter, y}, {}};
        if (verb == u"tclick"_s)
            return Mouse{{press, release, press, release, press, release}, {onCharacter, y}, {}};
        if (verb == u"press"_s)
            return Mouse{{press}, {m_boundaries[position], y}, {}};
        // A move names no button of its own. The held buttons come from m_buttons in send.
        if (verb == u"move"_s)
            return Mouse{{{E::MouseMove, Qt::NoButton}}, {m_boundaries[position], y}, {}};
        if (verb == u"release"_s)
            return Mouse{{release}, {m_boundaries[position], y}, {}};
        if (verb == u"middle"_s)
            return Mouse{{{E::MouseButtonPress, Qt::MiddleButton}, {E::MouseButtonRelease, Qt::MiddleButton}},
                         {m_boundaries[position], y},
                         {}};
        // An unknown verb with a numeric argument also falls through to the key-sequence branch,
        // where it fails.
        return std::nullopt;
    }

    // A mouse event as the window system gives it, through Qt's own
    // counting of double clicks by time and distance.
    void send(QEvent::Type type, Qt::MouseButton button, QPoint inBox, Qt::KeyboardModifiers modifiers)
    {
        // m_buttons holds the buttons still down, which every event reports, including the moves
        // of a drag.
        if (type == QEvent::MouseButtonPress)
            m_buttons |= button;
        else if (type == QEvent::MouseButtonRelease)
            m_buttons &= ~button;
        // 20 ms per event keeps a scripted double or triple click inside the interval while
        // keeping every timestamp later than the last.
        eventTime += 20;
        QWindow *window = m_window.windowHandle();
        // The event enters at the top-level window, so the box's point is mapped into window
        // coordinates and then to global ones.
        const QPoint local = m_box->mapTo(&m_window, inBox);
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), m_buttons,
                            type == QEvent::MouseMove ? Qt::NoButton : button, type, modifiers, int(eventTime));
        // Each event is handled before the next is sent, so the box sees them one at a time, as
        // from a real pointer.
        qApp->processEvents();
    }

    // The layout parents the button and the box to this window, so it owns them both.
    QWidget m_window;
    QPushButton *m_button;
    Box *m_box;
    // The caret's x for each position, from play's measuring pass.
    QList<int> m_boundaries;
    Qt::MouseButtons m_buttons;
};

} // namespace

void TestAgainstQLineEdit::sameAsQLineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("difference"); // its name in the desktop notes' table, or nothing

    // An empty difference means the row must give the same outcome on both boxes.
    const QString none;
    // Caret keys.
    QTest::newRow("Home, Right, type") << u"abc def"_s << u"Home|Right|'x'"_s << none;
    QTest::newRow("End after Home") << u"abc def"_s << u"Home|End|'x'"_s << none;
    QTest::newRow("Shift+Left twice") << u"abc def"_s << u"Shift+Left|Shift+Left"_s << none;
    QTest::newRow("Right ends a selection at its end")
        << u"abc def"_s << u"Home|Shift+Right|Shift+Right|Right"_s << none;
    QTest::newRow("Left ends a selection at its start") << u"abc def"_s << u"Shift+Left|Shift+Left|Left"_s << none;
    QTest::newRow("Shift+Home") << u"abc def"_s << u"Left|Shift+Home"_s << none;
    QTest::newRow("Ctrl+A") << u"abc def"_s << u"Home|Ctrl+A"_s << none;
    QTest::newRow("Ctrl+Home") << u"abc def"_s << u"Ctrl+Home|'x'"_s << u"Ctrl+Home and Ctrl+End"_s;
    QTest::newRow("Ctrl+End") << u"abc def"_s << u"Home|Ctrl+End|'x'"_s << u"Ctrl+Home and Ctrl+End"_s;
    // Words.
    QTest::newRow("Ctrl+Left") << u"one two three"_s << u"Ctrl+Left|Ctrl+Left|'x'"_s << none;
    QTest::newRow("Ctrl+Right") << u"one two three"_s << u"Home|Ctrl+Right|'x'"_s << none;
    QTest::newRow("Ctrl+Shift+Left") << u"one two three"_s << u"Ctrl+Shift+Left|Ctrl+Shift+Left"_s << none;
    // Checks where the word end falls when a comma and a full stop follow the words.
    QTest::newRow("Ctrl+Right over punctuation") << u"one, two."_s << u"Home|Ctrl+Right|Ctrl+Right|'x'"_s << none;
    QTest::newRow("Ctrl+Backspace") << u"one two"_s << u"Ctrl+Backspace"_s << none;
    QTest::newRow("Ctrl+Delete") << u"one two"_s << u"Home|Ctrl+Delete"_s << none;
    QTest::newRow("Ctrl+Backspace with a selection")
        << u"one two"_s << u"Left|Shift+Left|Ctrl+Backspace"_s << u"word keys with a selection"_s;
    QTest::newRow("Ctrl+Delete with a selection")
        << u"one two"_s << u"Home|Shift+Right|Ctrl+Delete"_s << u"word keys with a selection"_s;
    // Deleting.
    QTest::newRow("Backspace") << u"abc"_s << u"Backspace|Backspace"_s << none;
    QTest::newRow("Delete") << u"abc"_s << u"Home|Delete"_s << none;
    QTest::newRow("Ctrl+D deletes forward") << u"abc"_s << u"Home|Ctrl+D"_s << none;
    QTest::newRow("Alt+Backspace deletes back") << u"abc"_s << u"Alt+Backspace"_s << none;
    QTest::newRow("Shift+Backspace deletes back") << u"abc"_s << u"Shift+Backspace"_s << none;
    QTest::newRow("Ctrl+Shift+Backspace") << u"one two"_s << u"Ctrl+Shift+Backspace"_s << none;
    // Both Ctrl+K and Ctrl+U rows compare the clipboard as well as the text, so any text these
    // keys put on it is checked.
    QTest::newRow("Ctrl+K to the clipboard") << u"one two"_s << u"Ctrl+Left|Ctrl+K"_s << none;
    QTest::newRow("Ctrl+U to the clipboard") << u"one two"_s << u"Ctrl+Left|Ctrl+U"_s << none;
    QTest::newRow("Ctrl+K at the end") << u"one two"_s << u"Ctrl+K"_s << none;
    // Undo and redo.
    QTest::newRow("undo typing") << u"ab"_s << u"'cde'|Ctrl+Z"_s << none;
    QTest::newRow("undo typing, then type") << u"ab"_s << u"'cde'|Ctrl+Z|'x'"_s << none;
    QTest::newRow("undo Backspaces, then type") << u"abcd"_s << u"Backspace|Backspace|Backspace|Ctrl+Z|'x'"_s << none;
    QTest::newRow("undo Delete, then type") << u"abcd"_s << u"Home|Right|Delete|Ctrl+Z|'x'"_s << none;
    QTest::newRow("undo typing over a selection") << u"abcd"_s << u"Ctrl+A|'xyz'|Ctrl+Z"_s << none;
    QTest::newRow("undo typing over a selection, then redo")
        << u"abcd"_s << u"Ctrl+A|'xyz'|Ctrl+Z|Ctrl+Shift+Z"_s << none;
    QTest::newRow("undo a paste") << u"ab"_s << u"clipboard XY|Ctrl+V|Ctrl+Z"_s << none;
    QTest::newRow("undo a paste over a selection")
        << u"abcd"_s << u"clipboard XY|Shift+Left|Shift+Left|Ctrl+V|Ctrl+Z"_s << none;
    QTest::newRow("undo a cut") << u"abcd"_s << u"Shift+Left|Ctrl+X|Ctrl+Z"_s << none;
    QTest::newRow("undo typing and deleting, twice") << u"ab"_s << u"'cd'|Backspace|Ctrl+Z|Ctrl+Z"_s << none;
    QTest::newRow("redo deleting") << u"abcd"_s << u"Backspace|Backspace|Ctrl+Z|Ctrl+Shift+Z"_s << none;
    QTest::newRow("an edit after undo ends redo") << u"ab"_s << u"'c'|Ctrl+Z|'d'|Ctrl+Shift+Z"_s << none;
    QTest::newRow("undo a deleted word") << u"one two"_s << u"Ctrl+Backspace|Ctrl+Z"_s
                                         << u"undo of a deleted word or line"_s;
    QTest::newRow("undo Ctrl+K") << u"one two"_s << u"Ctrl+Left|Ctrl+K|Ctrl+Z"_s << u"undo of a deleted word or line"_s;
    // Clusters.
    QTest::newRow("Left over an emoji with a skin tone") << u"a👍🏽b"_s << u"Left|Left|'x'"_s << none;
    QTest::newRow("Left over a flag") << u"a🇨🇳b"_s << u"Left|Left|'x'"_s << none;
    QTest::newRow("Left over a letter and its accent") << u"xe\u0301"_s << u"Left|'_'"_s << none;
    QTest::newRow("Backspace after an accent") << u"e\u0301"_s << u"Backspace"_s << none;
    QTest::newRow("Backspace after an emoji") << u"a😀"_s << u"Backspace"_s << none;
    QTest::newRow("Delete before a flag") << u"🇨🇳a"_s << u"Home|Delete"_s << none;
    // Three people joined by zero-width joiners form one cluster, so a single Shift+Right is
    // expected to select all of them.
    QTest::newRow("Shift+Right over a family") << u"👨‍👩‍👧x"_s << u"Home|Shift+Right"_s << none;
    // The clipboard.
    QTest::newRow("copy") << u"abcd"_s << u"Shift+Left|Shift+Left|Ctrl+C"_s << none;
    QTest::newRow("cut") << u"abcd"_s << u"Home|Shift+Right|Ctrl+X"_s << none;
    QTest::newRow("paste") << u"abcd"_s << u"clipboard 天族|Home|Ctrl+V"_s << none;
    // The pasted text contains a line break, so the row compares how each box handles a line break
    // in a one-line field.
    QTest::newRow("paste a line break") << u"ab"_s << u"clipboard x\ny|Ctrl+V"_s << none;
    QTest::newRow("Shift+Insert pastes") << u"ab"_s << u"Shift+Ins"_s << none;
    QTest::newRow("Ctrl+Insert copies") << u"abcd"_s << u"Ctrl+A|Ctrl+Ins"_s << none;
    QTest::newRow("Shift+Delete cuts") << u"abcd"_s << u"Ctrl+A|Shift+Del"_s << none;
    QTest::newRow("copy with nothing selected") << u"abcd"_s << u"Ctrl+C"_s << none;
    QTest::newRow("selecting offers the primary selection") << u"abcd"_s << u"Shift+Home"_s << none;
    // Sets the primary selection to 天, then middle-clicks at position 2, so the paste's place and
    // text are both compared.
    QTest::newRow("middle click pastes the primary selection") << u"abcd"_s << u"primary 天|middle 2"_s << none;
    // The mouse.
    QTest::newRow("click") << u"one two three"_s << u"click 5|'x'"_s << none;
    QTest::newRow("Shift+click") << u"one two three"_s << u"click 2|shift-click 9"_s << none;
    QTest::newRow("drag") << u"one two three"_s << u"press 1|move 3|move 6|release 6"_s << none;
    QTest::newRow("drag back") << u"one two three"_s << u"press 9|move 5|move 2|release 2"_s << none;
    QTest::newRow("double click") << u"one two three"_s << u"dclick 5"_s << none;
    QTest::newRow("triple click") << u"one two three"_s << u"tclick 5"_s << none;
    // A click soon after a double click, elsewhere, selected the whole line.
    QTest::newRow("double click, then a click elsewhere") << u"one two three"_s << u"dclick 1|click 10|'x'"_s << none;
    // The wait moves past the double-click interval, so the later click counts as a single click.
    QTest::newRow("double click, then a click later") << u"one two three"_s << u"dclick 5|wait|click 5|'x'"_s << none;
    // dclick-hold leaves the button down, so the moves extend the selection from the
    // double-clicked word.
    QTest::newRow("double click then drag right")
        << u"one two three"_s << u"dclick-hold 1|move 6|move 10|release 10"_s << u"drag after a double click"_s;
    QTest::newRow("double click then drag left")
        << u"one two three"_s << u"dclick-hold 10|move 6|release 6"_s << u"drag after a double click"_s;
    QTest::newRow("double click then drag to a word's end")
        << u"one two three"_s << u"dclick-hold 1|move 7|release 7"_s << none;
    QTest::newRow("double click on a contraction") << u"don't go"_s << u"dclick 1"_s << u"double click on a word"_s;
    QTest::newRow("double click on a number") << u"pi 3.14"_s << u"dclick 5"_s << u"double click on a word"_s;
    QTest::newRow("double click on Chinese") << u"更改用户的全名"_s << u"dclick 3"_s << u"Chinese words"_s;
    QTest::newRow("Ctrl+Left in Chinese") << u"更改用户的全名"_s << u"Ctrl+Left|'x'"_s << u"Chinese words"_s;
    // The focus, by Tab.
    QTest::newRow("Tab into the box selects all") << u"abc"_s << u"Home|tab"_s << none;
    QTest::newRow("Tab into the box, then type") << u"abc"_s << u"tab|'x'"_s << none;
    // Right-to-left lines.
    QTest::newRow("Hebrew: Home, Right, Right") << u"אבג דהו"_s << u"Home|Right|Right|'x'"_s << none;
    QTest::newRow("Hebrew: Home, Left, Left") << u"אבג דהו"_s << u"Home|Left|Left|'x'"_s << none;
    QTest::newRow("Arabic: Ctrl+Left") << u"عربي نص"_s << u"Home|Ctrl+Left|'x'"_s << none;
    QTest::newRow("Arabic: Shift+Right at the end") << u"عربي نص"_s << u"Shift+Right|Shift+Right"_s << none;
    // Digits before Hebrew text give a line with mixed direction. The four Lefts show which way
    // the caret walks through it.
    QTest::newRow("Hebrew after digits") << u"12 אבג"_s << u"Home|Left|Left|Left|Left|'x'"_s << none;
    QTest::newRow("Latin with a Hebrew word") << u"ab אבג cd"_s << u"Home|Right|Right|Right|Right|'x'"_s << none;
    QTest::newRow("Hebrew: click") << u"אבג דהו"_s << u"click 2|'x'"_s << none;
    QTest::newRow("Hebrew: double click") << u"אבג דהו"_s << u"dclick 5"_s << none;
    // The context menu.
    QTest::newRow("menu with nothing selected") << u"abc"_s << u"menu"_s << none;
    QTest::newRow("menu with a selection and a step to undo") << u"abc"_s << u"'d'|Shift+Left|menu"_s << none;
    QTest::newRow("menu: Select All") << u"abc"_s << u"Home|menu Select All"_s << none;
    QTest::newRow("menu: Delete") << u"abc"_s << u"Shift+Left|menu Delete"_s << none;
    QTest::newRow("menu: Undo") << u"abc"_s << u"'d'|menu Undo"_s << none;
    QTest::newRow("menu: Paste") << u"abc"_s << u"clipboard XY|Home|menu Paste"_s << none;
    // No limit on the length.
    QTest::newRow("paste of 40,000 characters")
        << u""_s << u"clipboard "_s + u"x"_s.repeated(40'000) + u"|Ctrl+V"_s << u"length"_s;
}

void TestAgainstQLineEdit::sameAsQLineEdit()
{
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(QString, difference);
    // Both stages exist at once, each with its own window. The QLineEdit plays first, and its
    // clipboards are reset again before the text box plays.
    Stage<QLineEdit> lineEdit;
    Stage<lanyue::TextBox> textBox;
    const Outcome expected = lineEdit.play(text, script);
    const Outcome actual = textBox.play(text, script);
    if (difference.isEmpty())
        QVERIFY2(actual == expected,
                 qPrintable(u"\n   QLineEdit: %1\n   text box:  %2"_s.arg(expected.toString(), actual.toString())));
    else {
        QVERIFY2(actual != expected, qPrintable(u"the same as QLineEdit now: %1"_s.arg(actual.toString())));
        // A difference that is still present is logged with both outcomes, so the test output
        // shows what each box did.
        qInfo("%s:\n   QLineEdit: %s\n   text box:  %s", qPrintable(difference), qPrintable(expected.toString()),
              qPrintable(actual.toString()));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets and clipboards need.
QTEST_MAIN(TestAgainstQLineEdit)
#include "tst_against_qlineedit.moc"
