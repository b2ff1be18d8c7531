#pragma once

#include <QObject>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;

namespace lanyue {

// A position moved off the middle of a surrogate pair: back for the start of
// a part of the text, forward for its end.
qsizetype startOfCodePoint(const QString &text, qsizetype position);
qsizetype endOfCodePoint(const QString &text, qsizetype position);

// The text of a one-line box as it is edited, with no widget: the text, the
// caret and the selection, the undo history, the caret's stops, the words,
// and what each key does. TextBox shows it. Positions count UTF-16 units, as
// QString does; every part of the work reads only the text around a
// position, so that a key costs the same at any length.
class EditableLine : public QObject
{
    Q_OBJECT

public:
    QString text() const { return m_text; }
    // Replaces the whole text, as a program does: the caret goes to the end
    // and the undo history is emptied.
    void setText(const QString &text);

    qsizetype cursor() const { return m_cursor; }
    qsizetype anchor() const { return m_anchor; }
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    QString selectedText() const;
    // Puts the caret at position, or with select, moves the selection's
    // caret end there. A position inside a surrogate pair goes before it.
    void moveCursor(qsizetype position, bool select = false);
    // Selects from anchor to cursor, the caret at cursor.
    void setSelection(qsizetype anchor, qsizetype cursor);
    void selectAll() { setSelection(0, m_text.size()); }
    void deselect() { moveCursor(m_cursor); }

    // Whether the line runs right to left: the direction of its first
    // letter of a script with a direction, as a paragraph's in Unicode's
    // bidirectional algorithm; left to right with none.
    bool isRightToLeft() const;

    // The caret's next or previous stop: the next character (a letter with
    // its accents, an emoji with its modifiers), or the next word's start.
    qsizetype nextCharacter(qsizetype from) const;
    qsizetype previousCharacter(qsizetype from) const;
    qsizetype nextWord(qsizetype from) const;
    qsizetype previousWord(qsizetype from) const;
    // The start and end of the word, the run of spaces or the mark that
    // holds the character at position.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;

    // Every change by the user goes through here, into the undo history:
    // the text from start to end becomes with, and the caret goes after it.
    enum class Kind { other, typing, deletingBack, deletingForward };
    void replace(qsizetype start, qsizetype end, const QString &with, Kind kind = Kind::other);
    void replaceSelection(const QString &with, Kind kind = Kind::other);

    bool isUndoAvailable() const { return m_done > 0; }
    bool isRedoAvailable() const { return m_done < m_edits.size(); }
    // Takes back the last step: the text as it was, the caret where it was
    // before the step, and the selection it replaced, if it replaced one.
    void undo();
    // Does the step again, the caret after it, nothing selected.
    void redo();
    void cut();
    void copy() const;
    void paste();
    // Makes the selected text the primary selection, where there is one.
    void offerSelection() const;

    // Does what a key asks; false for a key that is not a command.
    bool processKey(const QKeyEvent *event);
    // Whether a key is one of the commands, or types text.
    static bool isCommand(const QKeyEvent *event);
    static bool isTypedText(const QKeyEvent *event);

signals:
    // The text from at on, removed, is now inserted; the caret is already
    // where the change leaves it, and cursorMoved follows.
    void textReplaced(qsizetype at, const QString &removed, const QString &inserted);
    // The caret or the selection moved, or the text changed under them.
    void cursorMoved(qsizetype previousAnchor, qsizetype previousCursor);

private:
    // One step of the undo history.
    struct Edit
    {
        qsizetype at;
        QString removed;
        QString inserted;
        Kind kind;
        // The selection or the caret before the step.
        qsizetype anchorBefore;
        qsizetype cursorBefore;
    };

    // The change itself, outside the history; the caret goes after it.
    void change(qsizetype start, qsizetype end, const QString &with);
    void place(qsizetype anchor, qsizetype cursor);
    void dropOldSteps();

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    std::vector<Edit> m_edits;
    std::size_t m_done = 0;  // steps in m_edits that are not undone
    bool m_mayMerge = false; // whether the next key joins the last step
    mutable std::optional<bool> m_rightToLeft;
};

} // namespace lanyue
