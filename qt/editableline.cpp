#include "editableline.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <unicode/ubrk.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <memory>

namespace lanyue {

qsizetype startOfCodePoint(const QString &text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position].isLowSurrogate()
        && text[position - 1].isHighSurrogate())
        return position - 1;
    return position;
}

qsizetype endOfCodePoint(const QString &text, qsizetype position)
{
    return startOfCodePoint(text, position) == position ? position : position + 1;
}

namespace {

// How much text around a position is read to find the caret's next stop or
// the word there: more than any word or grapheme cluster.
constexpr qsizetype stopWindow = 256;
// When a change frees this many units, glibc is asked to hand freed memory
// back to the system, which it otherwise keeps for later use.
constexpr qsizetype bigChange = qsizetype(1) << 20;
// The most text the undo history holds, 8 MB: older steps go first, and a
// single change larger than this (a pasted text of megabytes deleted) is not
// kept, so that emptying a box gives its memory back.
constexpr qsizetype undoLimit = qsizetype(1) << 22;

qsizetype previousCodePoint(const QString &text, qsizetype from)
{
    return startOfCodePoint(text, std::max<qsizetype>(0, from - 1));
}

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The text around a position, as far as stopWindow on either side.
struct Around
{
    Around(const QString &text, qsizetype position)
        : start(startOfCodePoint(text, std::max<qsizetype>(0, position - stopWindow))),
          end(endOfCodePoint(text, std::min(text.size(), position + stopWindow))),
          part(text.mid(start, end - start))
    {}
    qsizetype start, end;
    QString part;
};

// Chinese and Japanese are written without spaces between words. Qt's
// boundary finder has no dictionary and takes a run of them for one word, or
// each character for one; ICU's word break iterator has a dictionary for
// both, and finds 更改|用户|的|全|名 in a manual page. Words in these scripts
// are taken from it.
bool isWrittenWithoutSpaces(const QString &text, qsizetype at)
{
    if (at < 0 || at >= text.size())
        return false;
    char32_t c = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[at], text[at + 1]);
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// ICU's word boundaries in the text around a position.
class DictionaryWords
{
public:
    DictionaryWords(const QString &text, qsizetype position)
        : m_around(text, position)
    {
        UErrorCode error = U_ZERO_ERROR;
        ubrk_setText(iterator(), reinterpret_cast<const UChar *>(m_around.part.utf16()), int32_t(m_around.part.size()),
                     &error);
        m_valid = U_SUCCESS(error);
    }
    explicit operator bool() const { return m_valid; }
    qsizetype following(qsizetype position) const { return found(ubrk_following(iterator(), offset(position))); }
    qsizetype preceding(qsizetype position) const { return found(ubrk_preceding(iterator(), offset(position))); }
    qsizetype startAt(qsizetype position) const
    {
        return ubrk_isBoundary(iterator(), offset(position)) ? position : preceding(position);
    }

private:
    // One iterator, made once: making one loads its rules and dictionaries.
    static UBreakIterator *iterator()
    {
        static const std::unique_ptr<UBreakIterator, void (*)(UBreakIterator *)> words(
            [] {
                UErrorCode error = U_ZERO_ERROR;
                UBreakIterator *opened = ubrk_open(UBRK_WORD, "zh", nullptr, 0, &error);
                return U_SUCCESS(error) ? opened : nullptr;
            }(),
            ubrk_close);
        return words.get();
    }
    int32_t offset(qsizetype position) const { return int32_t(position - m_around.start); }
    qsizetype found(int32_t boundary) const { return boundary == UBRK_DONE ? -1 : m_around.start + boundary; }

    Around m_around;
    bool m_valid = false;
};

} // namespace

void EditableLine::setText(const QString &text)
{
    QString before = std::exchange(m_text, text);
    m_edits.clear();
    m_edits.shrink_to_fit();
    m_done = 0;
    m_mayMerge = false;
    m_rightToLeft.reset();
    const qsizetype previousAnchor = std::exchange(m_anchor, m_text.size());
    const qsizetype previousCursor = std::exchange(m_cursor, m_text.size());
    emit textReplaced(0, before, m_text);
    emit cursorMoved(previousAnchor, previousCursor);
    if (before.size() - m_text.size() >= bigChange) {
        before = QString();
        giveBackFreedMemory();
    }
}

QString EditableLine::selectedText() const
{
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void EditableLine::moveCursor(qsizetype position, bool select)
{
    // Never between the halves of a surrogate pair, where what is typed or
    // deleted would break the character in two.
    position = startOfCodePoint(m_text, std::clamp<qsizetype>(position, 0, m_text.size()));
    place(select ? m_anchor : position, position);
}

void EditableLine::setSelection(qsizetype anchor, qsizetype cursor)
{
    place(startOfCodePoint(m_text, std::clamp<qsizetype>(anchor, 0, m_text.size())),
          startOfCodePoint(m_text, std::clamp<qsizetype>(cursor, 0, m_text.size())));
}

void EditableLine::place(qsizetype anchor, qsizetype cursor)
{
    const qsizetype previousAnchor = std::exchange(m_anchor, anchor);
    const qsizetype previousCursor = std::exchange(m_cursor, cursor);
    m_mayMerge = false;
    emit cursorMoved(previousAnchor, previousCursor);
}

bool EditableLine::isRightToLeft() const
{
    // Read up to the first letter with a direction, again after each change.
    if (!m_rightToLeft)
        m_rightToLeft = m_text.isRightToLeft();
    return *m_rightToLeft;
}

qsizetype EditableLine::nextCharacter(qsizetype from) const
{
    if (from >= m_text.size())
        return m_text.size();
    const Around around(m_text, from);
    return around.start + QTextLayout(around.part).nextCursorPosition(int(from - around.start));
}

qsizetype EditableLine::previousCharacter(qsizetype from) const
{
    if (from <= 0)
        return 0;
    const Around around(m_text, from);
    return around.start + QTextLayout(around.part).previousCursorPosition(int(from - around.start));
}

qsizetype EditableLine::nextWord(qsizetype from) const
{
    if (from >= m_text.size())
        return m_text.size();
    if (isWrittenWithoutSpaces(m_text, from))
        if (const DictionaryWords words{m_text, from})
            if (const qsizetype next = words.following(from); next > from)
                return next;
    const Around around(m_text, from);
    const qsizetype next =
        around.start + QTextLayout(around.part).nextCursorPosition(int(from - around.start), QTextLayout::SkipWords);
    // A word longer than what is read ends there, maybe between a letter and
    // its accents: the move then stops before that letter.
    if (next == around.end && around.end < m_text.size()) {
        const qsizetype letter = previousCharacter(around.end);
        if (letter > from && nextCharacter(letter) != around.end)
            return letter;
    }
    return next;
}

qsizetype EditableLine::previousWord(qsizetype from) const
{
    if (from <= 0)
        return 0;
    if (isWrittenWithoutSpaces(m_text, previousCodePoint(m_text, from)))
        if (const DictionaryWords words{m_text, from})
            if (const qsizetype previous = words.preceding(from); previous >= 0 && previous < from)
                return previous;
    const Around around(m_text, from);
    const qsizetype previous = around.start
        + QTextLayout(around.part).previousCursorPosition(int(from - around.start), QTextLayout::SkipWords);
    // Likewise back: a cut letter's accents go with it.
    if (previous == around.start && around.start > 0) {
        const qsizetype letter = nextCharacter(around.start);
        if (letter < from && previousCharacter(letter) != around.start)
            return letter;
    }
    return previous;
}

std::pair<qsizetype, qsizetype> EditableLine::wordAt(qsizetype position) const
{
    if (m_text.isEmpty())
        return {0, 0};
    // Past the end of the line, the last word.
    if (position >= m_text.size())
        position = previousCharacter(m_text.size());
    if (isWrittenWithoutSpaces(m_text, position))
        if (const DictionaryWords words{m_text, position}) {
            const qsizetype start = words.startAt(position), end = words.following(position);
            if (start >= 0 && end > position)
                return {start, end};
        }
    const Around around(m_text, position);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, around.part);
    words.setPosition(position - around.start);
    const qsizetype start =
        words.isAtBoundary() ? position - around.start : std::max<qsizetype>(0, words.toPreviousBoundary());
    words.setPosition(start);
    const qsizetype end = words.toNextBoundary();
    return {around.start + start, end < 0 ? around.end : around.start + end};
}

void EditableLine::replace(qsizetype start, qsizetype end, const QString &with, Kind kind)
{
    if (start == end && with.isEmpty())
        return;
    const QString removed = m_text.mid(start, end - start);
    // A new change ends what could be redone.
    m_edits.erase(m_edits.begin() + qsizetype(m_done), m_edits.end());
    // Typing, and deleting one character after another the same way, are
    // one step to undo; typing over a selection starts such a step.
    const bool joins = m_mayMerge && kind != Kind::other && m_done > 0 && m_edits.back().kind == kind;
    Edit *last = joins ? &m_edits.back() : nullptr;
    if (last && kind == Kind::typing && removed.isEmpty() && last->at + last->inserted.size() == start)
        last->inserted += with;
    else if (last && kind == Kind::deletingBack && with.isEmpty() && last->inserted.isEmpty() && end == last->at) {
        last->removed.prepend(removed);
        last->at = start;
    } else if (last && kind == Kind::deletingForward && with.isEmpty() && last->inserted.isEmpty() && start == last->at)
        last->removed += removed;
    else
        m_edits.push_back({start, removed, with, kind, m_anchor, m_cursor});
    dropOldSteps();
    m_done = m_edits.size();
    change(start, end, with);
    m_mayMerge = !m_edits.empty();
}

void EditableLine::replaceSelection(const QString &with, Kind kind)
{
    replace(selectionStart(), selectionEnd(), with, kind);
}

void EditableLine::dropOldSteps()
{
    qsizetype held = 0;
    for (const Edit &edit : m_edits)
        held += edit.removed.size() + edit.inserted.size();
    auto kept = m_edits.begin();
    for (; kept != m_edits.end() && held > undoLimit; ++kept)
        held -= kept->removed.size() + kept->inserted.size();
    m_edits.erase(m_edits.begin(), kept);
}

void EditableLine::change(qsizetype start, qsizetype end, const QString &with)
{
    const qsizetype previousAnchor = std::exchange(m_anchor, start + with.size());
    const qsizetype previousCursor = std::exchange(m_cursor, start + with.size());
    {
        const QString removed = m_text.mid(start, end - start);
        if (start == 0 && end == m_text.size())
            m_text = with; // shares the new text, and lets the old one go whole
        else
            m_text.replace(start, end - start, with);
        if (m_text.capacity() - m_text.size() >= bigChange)
            m_text.squeeze();
        m_rightToLeft.reset();
        emit textReplaced(start, removed, with);
    }
    emit cursorMoved(previousAnchor, previousCursor);
    if (end - start >= bigChange)
        giveBackFreedMemory();
}

void EditableLine::undo()
{
    if (!isUndoAvailable())
        return;
    const Edit edit = m_edits[--m_done];
    change(edit.at, edit.at + edit.inserted.size(), edit.removed);
    place(edit.anchorBefore, edit.cursorBefore);
}

void EditableLine::redo()
{
    if (!isRedoAvailable())
        return;
    const Edit edit = m_edits[m_done++];
    change(edit.at, edit.at + edit.removed.size(), edit.inserted);
    m_mayMerge = false;
}

void EditableLine::cut()
{
    if (!hasSelectedText())
        return;
    copy();
    replaceSelection(QString());
}

void EditableLine::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void EditableLine::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!pasted.isEmpty() || hasSelectedText())
        replaceSelection(pasted);
}

void EditableLine::offerSelection() const
{
    // What the user selects, with the mouse or the keys, is the primary
    // selection, where there is one.
    if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

namespace {

using Command = void (*)(EditableLine &line);

// Deletes from the caret to a stop, or the selection if there is one.
void deleteTo(EditableLine &line, qsizetype stop, EditableLine::Kind kind = EditableLine::Kind::other)
{
    if (line.hasSelectedText())
        return line.replaceSelection(QString());
    line.replace(std::min(stop, line.cursor()), std::max(stop, line.cursor()), QString(), kind);
}

// Back by one character, not one cluster: a mistyped accent goes without the
// letter under it.
void deleteBack(EditableLine &line)
{
    deleteTo(line, previousCodePoint(line.text(), line.cursor()), EditableLine::Kind::deletingBack);
}

void deleteWordBack(EditableLine &line)
{
    deleteTo(line, line.previousWord(line.cursor()));
}

// On X11 a line edit puts what these keys delete on the clipboard, as a
// terminal keeps what Ctrl+K and Ctrl+U take for Ctrl+Y.
void cutTo(EditableLine &line, qsizetype start, qsizetype end)
{
    if (start == end)
        return;
    QGuiApplication::clipboard()->setText(line.text().mid(start, end - start));
    line.replace(start, end, QString());
}

// The caret's next stop the way an arrow points: forward in the text for
// Right in a line that runs left to right, back for Right in one that runs
// right to left.
qsizetype rightwards(const EditableLine &line, qsizetype from, bool byWord)
{
    if (line.isRightToLeft())
        return byWord ? line.previousWord(from) : line.previousCharacter(from);
    return byWord ? line.nextWord(from) : line.nextCharacter(from);
}
qsizetype leftwards(const EditableLine &line, qsizetype from, bool byWord)
{
    if (line.isRightToLeft())
        return byWord ? line.nextWord(from) : line.nextCharacter(from);
    return byWord ? line.previousWord(from) : line.previousCharacter(from);
}

using Key = QKeySequence;
// What each key does: the standard keys of a line edit on every platform
// (the keys that stand for each come from the platform's theme).
constexpr std::pair<Key::StandardKey, Command> commands[] = {
    // With a selection, Right and Left go to its end and start in the text,
    // whichever way the line runs.
    {Key::MoveToNextChar,
     [](EditableLine &line) {
         line.moveCursor(line.hasSelectedText() ? line.selectionEnd() : rightwards(line, line.cursor(), false));
     }},
    {Key::MoveToPreviousChar,
     [](EditableLine &line) {
         line.moveCursor(line.hasSelectedText() ? line.selectionStart() : leftwards(line, line.cursor(), false));
     }},
    {Key::SelectNextChar, [](EditableLine &line) { line.moveCursor(rightwards(line, line.cursor(), false), true); }},
    {Key::SelectPreviousChar, [](EditableLine &line) { line.moveCursor(leftwards(line, line.cursor(), false), true); }},
    {Key::MoveToNextWord, [](EditableLine &line) { line.moveCursor(rightwards(line, line.cursor(), true)); }},
    {Key::MoveToPreviousWord, [](EditableLine &line) { line.moveCursor(leftwards(line, line.cursor(), true)); }},
    {Key::SelectNextWord, [](EditableLine &line) { line.moveCursor(rightwards(line, line.cursor(), true), true); }},
    {Key::SelectPreviousWord, [](EditableLine &line) { line.moveCursor(leftwards(line, line.cursor(), true), true); }},
    // The line is the whole text: its start and end are the text's.
    {Key::MoveToStartOfLine, [](EditableLine &line) { line.moveCursor(0); }},
    {Key::MoveToStartOfBlock, [](EditableLine &line) { line.moveCursor(0); }},
    {Key::MoveToStartOfDocument, [](EditableLine &line) { line.moveCursor(0); }},
    {Key::MoveToEndOfLine, [](EditableLine &line) { line.moveCursor(line.text().size()); }},
    {Key::MoveToEndOfBlock, [](EditableLine &line) { line.moveCursor(line.text().size()); }},
    {Key::MoveToEndOfDocument, [](EditableLine &line) { line.moveCursor(line.text().size()); }},
    {Key::SelectStartOfLine, [](EditableLine &line) { line.moveCursor(0, true); }},
    {Key::SelectStartOfBlock, [](EditableLine &line) { line.moveCursor(0, true); }},
    {Key::SelectStartOfDocument, [](EditableLine &line) { line.moveCursor(0, true); }},
    {Key::SelectEndOfLine, [](EditableLine &line) { line.moveCursor(line.text().size(), true); }},
    {Key::SelectEndOfBlock, [](EditableLine &line) { line.moveCursor(line.text().size(), true); }},
    {Key::SelectEndOfDocument, [](EditableLine &line) { line.moveCursor(line.text().size(), true); }},
    {Key::SelectAll, [](EditableLine &line) { line.selectAll(); }},
    {Key::Copy, [](EditableLine &line) { line.copy(); }},
    {Key::Cut, [](EditableLine &line) { line.cut(); }},
    {Key::Paste, [](EditableLine &line) { line.paste(); }},
    {Key::Undo, [](EditableLine &line) { line.undo(); }},
    {Key::Redo, [](EditableLine &line) { line.redo(); }},
    // With a selection, the word keys delete only the selection.
    {Key::DeleteStartOfWord, deleteWordBack},
    {Key::DeleteEndOfWord, [](EditableLine &line) { deleteTo(line, line.nextWord(line.cursor())); }},
    {Key::DeleteEndOfLine, [](EditableLine &line) { cutTo(line, line.cursor(), line.text().size()); }},
    {Key::DeleteCompleteLine, [](EditableLine &line) { cutTo(line, 0, line.text().size()); }},
    {Key::Delete,
     [](EditableLine &line) {
         deleteTo(line, line.nextCharacter(line.cursor()), EditableLine::Kind::deletingForward);
     }},
    {Key::Backspace, deleteBack},
};

Command commandFor(const QKeyEvent *event)
{
    for (const auto &[key, command] : commands)
        if (event->matches(key))
            return command;
    // Backspace with modifiers the platform binds to nothing else deletes
    // back, a word with Ctrl (Ctrl+Shift+Backspace) and a character without
    // (Shift, Alt), as in Qt's own line edit.
    if (event->key() == Qt::Key_Backspace)
        return event->modifiers() & Qt::ControlModifier ? deleteWordBack : deleteBack;
    return nullptr;
}

} // namespace

bool EditableLine::isCommand(const QKeyEvent *event)
{
    return commandFor(event) != nullptr;
}

bool EditableLine::isTypedText(const QKeyEvent *event)
{
    // What a key types, as Qt's own editors take it: printable characters,
    // formatting characters such as ZWJ, and private-use characters; nothing
    // typed with Ctrl, which is for commands.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier || event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
        || (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

bool EditableLine::processKey(const QKeyEvent *event)
{
    if (const Command command = commandFor(event))
        command(*this);
    else if (isTypedText(event))
        replaceSelection(event->text(), Kind::typing);
    else
        return false;
    offerSelection();
    return true;
}

} // namespace lanyue
