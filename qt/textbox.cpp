#include "textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QMimeData>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

// The text's distance from the frame's sides, as in Qt's own line edit.
constexpr int horizontalMargin = 2;
// How much text around a position is read to find the caret's next stop or
// the word under the mouse: more than any word or grapheme cluster.
constexpr qsizetype stopWindow = 256;
// How much text around the caret an input method is shown.
constexpr qsizetype surroundingWindow = 512;
// The most text laid out at once to fill the box, several units a pixel: a
// line of nothing but zero-width characters shows only its first part, at a
// bounded cost. Kept small because a letter under combining marks takes some
// microseconds a mark to lay out, and a key lays the part out several times.
constexpr qsizetype mostLaidOut = qsizetype(1) << 11;
// When a change frees this many units, glibc is asked to hand freed memory
// back to the system, which it otherwise keeps for later use.
constexpr qsizetype bigChange = qsizetype(1) << 20;
// The most text a box's undo history holds, 8 MB: older steps go first, and
// a single change larger than this (a pasted text of megabytes deleted) is
// not kept, so that emptying a box gives its memory back.
constexpr qsizetype undoLimit = qsizetype(1) << 22;

// A position moved off the middle of a surrogate pair: back for the start of
// a part of the text, forward for its end.
qsizetype startOfCodePoint(const QString &text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position].isLowSurrogate()
        && text[position - 1].isHighSurrogate())
        return position - 1;
    return position;
}
qsizetype endOfCodePoint(const QString &text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position].isLowSurrogate()
        && text[position - 1].isHighSurrogate())
        return position + 1;
    return position;
}

// A part of the text as it is drawn: control characters and separators as
// spaces, so that a pasted line break shows as a gap, not a box.
QString shownForm(QStringView part)
{
    QString shown = part.toString();
    for (QChar &c : shown)
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar::ObjectReplacementCharacter)
            c = u' ';
    return shown;
}

// Lays out text as one line without wrapping, left to right as the window's
// language runs; a right-to-left run inside it still reads right to left.
// Every part of the line runs the same way, wherever it starts.
QTextLine layOutOneLine(QTextLayout &layout, const QFont &font)
{
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// What a key event types, as Qt's own editors take it: printable characters,
// formatting characters such as ZWJ, and private-use characters; nothing
// typed with Ctrl, which is for commands.
bool isTypedText(const QKeyEvent *event)
{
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

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

TextBox::TextBox(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextBox::setText(const QString &text)
{
    QString before = std::exchange(m_text, text);
    m_edits.clear();
    m_edits.shrink_to_fit();
    m_done = 0;
    m_lastMerge = Merge::no;
    m_preedit.clear();
    m_preeditAttributes.clear();
    m_preeditCursor = 0;
    m_cursor = m_anchor = m_text.size();
    m_first = 0;
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, m_text);
        QAccessible::updateAccessibility(&changed);
    }
    textShown();
    if (before != m_text)
        emit textChanged(m_text);
    if (before.size() - m_text.size() >= bigChange) {
        before = QString();
        giveBackFreedMemory();
    }
}

void TextBox::setCursorPosition(qsizetype position)
{
    // Never between the halves of a surrogate pair, where what is typed or
    // deleted would break the character in two.
    moveCursor(startOfCodePoint(m_text, std::clamp<qsizetype>(position, 0, m_text.size())), false);
}

QString TextBox::selectedText() const
{
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextBox::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + length, 0, m_text.size());
    m_anchor = startOfCodePoint(m_text, start);
    moveCursor(startOfCodePoint(m_text, end), true);
}

void TextBox::selectAll()
{
    m_anchor = 0;
    moveCursor(m_text.size(), true);
}

void TextBox::deselect()
{
    moveCursor(m_cursor, false);
}

void TextBox::undo()
{
    if (!isUndoAvailable())
        return;
    const Edit edit = m_edits[--m_done];
    change(edit.at, edit.at + edit.inserted.size(), edit.removed);
    m_anchor = edit.at;
    moveCursor(edit.at + edit.removed.size(), true);
}

void TextBox::redo()
{
    if (!isRedoAvailable())
        return;
    const Edit edit = m_edits[m_done++];
    change(edit.at, edit.at + edit.removed.size(), edit.inserted);
    m_lastMerge = Merge::no;
}

void TextBox::cut()
{
    if (!hasSelectedText())
        return;
    copy();
    replaceSelection(QString());
}

void TextBox::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TextBox::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!pasted.isEmpty() || hasSelectedText())
        replaceSelection(pasted);
}

QMenu *TextBox::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"qt_edit_menu"_s);
    // Qt's own words, which its translations turn into the user's language.
    const auto addEntry = [this, menu](const char *words, QKeySequence::StandardKey key, bool enabled, auto act) {
        QString caption = QCoreApplication::translate("QLineEdit", words);
        if (key != QKeySequence::UnknownKey)
            caption += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(caption);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, act);
    };
    const bool selected = hasSelectedText();
    addEntry("&Undo", QKeySequence::Undo, isUndoAvailable(), &TextBox::undo);
    addEntry("&Redo", QKeySequence::Redo, isRedoAvailable(), &TextBox::redo);
    menu->addSeparator();
    addEntry("Cu&t", QKeySequence::Cut, selected, &TextBox::cut);
    addEntry("&Copy", QKeySequence::Copy, selected, &TextBox::copy);
    addEntry("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), &TextBox::paste);
    addEntry("Delete", QKeySequence::UnknownKey, selected, [this] { replaceSelection(QString()); });
    menu->addSeparator();
    addEntry("Select All", QKeySequence::SelectAll, !m_text.isEmpty() && selectionEnd() - selectionStart() < m_text.size(),
             &TextBox::selectAll);
    return menu;
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype from = surroundingStart();
    const qsizetype to = endOfCodePoint(m_text, std::min(m_text.size(), m_cursor + surroundingWindow));
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect();
    case Qt::ImAnchorRectangle: return anchorRect();
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(m_cursor - from);
    case Qt::ImAnchorPosition: return int(std::clamp(m_anchor, from, to) - from);
    case Qt::ImSurroundingText: return m_text.mid(from, to - from);
    case Qt::ImTextBeforeCursor: return m_text.mid(from, m_cursor - from);
    case Qt::ImTextAfterCursor: return m_text.mid(m_cursor, to - m_cursor);
    case Qt::ImCurrentSelection: return selectedText();
    case Qt::ImHints: return int(inputMethodHints());
    case Qt::ImReadOnly: return false;
    default: return QWidget::inputMethodQuery(query);
    }
}

bool TextBox::event(QEvent *event)
{
    // Keys that edit the text belong to the box, not to a shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers plain = key->modifiers() & ~Qt::KeypadModifier;
        if (commandFor(key) || ((plain == Qt::NoModifier || plain == Qt::ShiftModifier) && key->key() < Qt::Key_Escape)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TextBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QStyleOptionFrame frame = panel();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    const QRect area = textArea();
    // The text stops at the margins; below it, the line an input method
    // underlines its composition with may lie outside a small font's height.
    painter.setClipRect(area.adjusted(0, 0, 0, area.height() / 2));
    layOutShownPart();
    const qsizetype shownEnd = m_first + m_layoutLength;
    QList<QTextLayout::FormatRange> selection;
    if (hasSelectedText() && selectionEnd() > m_first && selectionStart() < shownEnd) {
        QTextLayout::FormatRange range;
        range.start = layoutPosition(std::max(selectionStart(), m_first));
        range.length = layoutPosition(std::min(selectionEnd(), shownEnd) - 1) + 1 - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append(range);
    }
    painter.setPen(palette().color(QPalette::Text));
    m_layout.draw(&painter, area.topLeft(), selection, area);
    if (m_cursorShown && hasFocus())
        m_layout.drawCursor(&painter, area.topLeft(), int(m_cursor - m_first) + m_preeditCursor,
                            style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

TextBox::Command TextBox::commandFor(const QKeyEvent *event)
{
    using Key = QKeySequence;
    constexpr auto skipCharacters = QTextLayout::SkipCharacters, skipWords = QTextLayout::SkipWords;
    // Back by one character, not one cluster: a mistyped accent goes without
    // the letter under it.
    constexpr Command deleteBack = [](TextBox &box) {
        box.hasSelectedText() ? box.replaceSelection(QString())
                              : box.replace(box.previousCodePoint(box.m_cursor), box.m_cursor, QString(), Merge::deleting);
    };
    static constexpr std::pair<Key::StandardKey, Command> commands[] = {
        {Key::MoveToNextChar, [](TextBox &box) {
             box.moveCursor(box.hasSelectedText() ? box.selectionEnd() : box.nextPosition(box.m_cursor, skipCharacters), false);
         }},
        {Key::MoveToPreviousChar, [](TextBox &box) {
             box.moveCursor(box.hasSelectedText() ? box.selectionStart() : box.previousPosition(box.m_cursor, skipCharacters),
                            false);
         }},
        {Key::SelectNextChar, [](TextBox &box) { box.moveCursor(box.nextPosition(box.m_cursor, skipCharacters), true); }},
        {Key::SelectPreviousChar,
         [](TextBox &box) { box.moveCursor(box.previousPosition(box.m_cursor, skipCharacters), true); }},
        {Key::MoveToNextWord, [](TextBox &box) { box.moveCursor(box.nextPosition(box.m_cursor, skipWords), false); }},
        {Key::MoveToPreviousWord, [](TextBox &box) { box.moveCursor(box.previousPosition(box.m_cursor, skipWords), false); }},
        {Key::SelectNextWord, [](TextBox &box) { box.moveCursor(box.nextPosition(box.m_cursor, skipWords), true); }},
        {Key::SelectPreviousWord, [](TextBox &box) { box.moveCursor(box.previousPosition(box.m_cursor, skipWords), true); }},
        // The line is the whole text: its start and end are the text's.
        {Key::MoveToStartOfLine, [](TextBox &box) { box.moveCursor(0, false); }},
        {Key::MoveToStartOfBlock, [](TextBox &box) { box.moveCursor(0, false); }},
        {Key::MoveToStartOfDocument, [](TextBox &box) { box.moveCursor(0, false); }},
        {Key::MoveToEndOfLine, [](TextBox &box) { box.moveCursor(box.m_text.size(), false); }},
        {Key::MoveToEndOfBlock, [](TextBox &box) { box.moveCursor(box.m_text.size(), false); }},
        {Key::MoveToEndOfDocument, [](TextBox &box) { box.moveCursor(box.m_text.size(), false); }},
        {Key::SelectStartOfLine, [](TextBox &box) { box.moveCursor(0, true); }},
        {Key::SelectStartOfBlock, [](TextBox &box) { box.moveCursor(0, true); }},
        {Key::SelectStartOfDocument, [](TextBox &box) { box.moveCursor(0, true); }},
        {Key::SelectEndOfLine, [](TextBox &box) { box.moveCursor(box.m_text.size(), true); }},
        {Key::SelectEndOfBlock, [](TextBox &box) { box.moveCursor(box.m_text.size(), true); }},
        {Key::SelectEndOfDocument, [](TextBox &box) { box.moveCursor(box.m_text.size(), true); }},
        {Key::SelectAll, [](TextBox &box) { box.selectAll(); }},
        {Key::Copy, [](TextBox &box) { box.copy(); }},
        {Key::Cut, [](TextBox &box) { box.cut(); }},
        {Key::Paste, [](TextBox &box) { box.paste(); }},
        {Key::Undo, [](TextBox &box) { box.undo(); }},
        {Key::Redo, [](TextBox &box) { box.redo(); }},
        {Key::DeleteStartOfWord, [](TextBox &box) {
             box.hasSelectedText() ? box.replaceSelection(QString())
                                   : box.replace(box.previousPosition(box.m_cursor, skipWords), box.m_cursor, QString());
         }},
        {Key::DeleteEndOfWord, [](TextBox &box) {
             box.hasSelectedText() ? box.replaceSelection(QString())
                                   : box.replace(box.m_cursor, box.nextPosition(box.m_cursor, skipWords), QString());
         }},
        {Key::Delete, [](TextBox &box) {
             box.hasSelectedText()
                 ? box.replaceSelection(QString())
                 : box.replace(box.m_cursor, box.nextPosition(box.m_cursor, skipCharacters), QString(), Merge::deleting);
         }},
        {Key::Backspace, deleteBack},
    };
    for (const auto &[key, command] : commands)
        if (event->matches(key))
            return command;
    // Qt binds Backspace itself only on some platforms; Shift+Backspace
    // deletes back as well.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return deleteBack;
    return nullptr;
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (const Command command = commandFor(event))
        command(*this);
    else if (isTypedText(event))
        replaceSelection(event->text(), Merge::typing);
    else
        return event->ignore();
    offerSelection();
    event->accept();
}

qsizetype TextBox::surroundingStart() const
{
    // An input method sees the text around the caret, not all of a long one.
    return startOfCodePoint(m_text, std::max<qsizetype>(0, m_cursor - surroundingWindow));
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // A selection counts from the start of the text the input method was
    // shown; what it commits goes in after that start, which stays put.
    const qsizetype shownFrom = surroundingStart();
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        qsizetype start = hasSelectedText() ? selectionStart() : m_cursor;
        qsizetype end = hasSelectedText() ? selectionEnd() : m_cursor;
        // What the input method replaces, or where it inserts, counts from
        // the caret.
        if (event->replacementStart() != 0 || event->replacementLength() != 0) {
            start = std::clamp<qsizetype>(m_cursor + event->replacementStart(), 0, m_text.size());
            end = std::clamp<qsizetype>(start + event->replacementLength(), start, m_text.size());
        }
        const qsizetype caret = m_cursor;
        replace(start, end, event->commitString());
        // Text it only deletes after the caret leaves the caret where it was.
        if (event->commitString().isEmpty() && start > caret)
            setCursorPosition(caret);
    } else if (!m_preedit.isEmpty() && event->preeditString().isEmpty()) {
        // A composition given up, not committed. An input method that only
        // hides it (ibus does on Escape) leaves it in Qt's input context,
        // which would commit it when the focus leaves the box.
        QGuiApplication::inputMethod()->reset();
    }
    m_preedit = event->preeditString();
    m_preeditCursor = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = attribute.start;
        else if (attribute.type == QInputMethodEvent::Selection) {
            // The input method moves the caret or selects in the text itself.
            m_anchor = std::clamp<qsizetype>(shownFrom + attribute.start, 0, m_text.size());
            m_cursor = std::clamp<qsizetype>(shownFrom + attribute.start + attribute.length, 0, m_text.size());
        }
    }
    m_preeditAttributes = event->attributes();
    textShown();
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A third click soon after a double click selects the whole line.
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()) {
        m_sinceDoubleClick.invalidate();
        selectAll();
        return;
    }
    m_selectingByMouse = true;
    moveCursor(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectingByMouse)
        return;
    // Beyond either end of the box the line scrolls a character a move.
    const QRect area = textArea();
    const int x = event->position().toPoint().x();
    if (x < area.left())
        moveCursor(previousPosition(m_first, QTextLayout::SkipCharacters), true);
    else if (x > area.right())
        moveCursor(nextPosition(positionAt({area.right(), area.center().y()}), QTextLayout::SkipCharacters), true);
    else
        moveCursor(positionAt(event->position().toPoint()), true);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton) {
        m_selectingByMouse = false;
        offerSelection();
    } else if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QString chosen = clipboard->text(QClipboard::Selection);
        moveCursor(positionAt(event->position().toPoint()), false);
        if (!chosen.isEmpty())
            replaceSelection(chosen);
    }
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the mouse, found in the text around it: the word of
    // the character the mouse is on, or past the end of the line, the last.
    qsizetype at = layoutXToPosition(event->position().x() - textArea().left(), QTextLine::CursorOnCharacter);
    if (at == m_text.size())
        at = previousPosition(at, QTextLayout::SkipCharacters);
    const qsizetype from = startOfCodePoint(m_text, std::max<qsizetype>(0, at - stopWindow));
    const qsizetype to = endOfCodePoint(m_text, std::min(m_text.size(), at + stopWindow));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text.mid(from, to - from));
    words.setPosition(at - from);
    const qsizetype start = words.isAtBoundary() ? at - from : std::max<qsizetype>(0, words.toPreviousBoundary());
    words.setPosition(start);
    const qsizetype end = words.toNextBoundary();
    m_anchor = from + start;
    moveCursor(end < 0 ? to : from + end, true);
    offerSelection();
    m_sinceDoubleClick.start();
}

void TextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText())
        return event->ignore();
    // The caret shows where the text will go.
    moveCursor(positionAt(event->position().toPoint()), false);
    event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent *event)
{
    moveCursor(positionAt(event->position().toPoint()), false);
    replaceSelection(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    // Reached by the keyboard, a box offers its whole text, to type over.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason)
        if (!hasSelectedText())
            selectAll();
    restartBlinking();
    update();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        deselect();
    killTimer(std::exchange(m_blinkTimer, 0));
    m_cursorShown = false;
    update();
}

void TextBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blinkTimer)
        return QWidget::timerEvent(event);
    m_cursorShown = !m_cursorShown;
    update(cursorRect().adjusted(-1, 0, 1, 0));
}

void TextBox::resizeEvent(QResizeEvent *)
{
    textShown();
}

void TextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        textShown();
    QWidget::changeEvent(event);
}

void TextBox::replace(qsizetype start, qsizetype end, const QString &with, Merge merge)
{
    if (start == end && with.isEmpty())
        return;
    const QString removed = m_text.mid(start, end - start);
    // A new change ends what could be redone.
    m_edits.erase(m_edits.begin() + qsizetype(m_done), m_edits.end());
    // Typing and deleting one character after another are one step to undo.
    Edit *last = m_done > 0 && merge != Merge::no && merge == m_lastMerge ? &m_edits.back() : nullptr;
    if (last && merge == Merge::typing && removed.isEmpty() && last->at + last->inserted.size() == start)
        last->inserted += with;
    else if (last && merge == Merge::deleting && with.isEmpty() && last->inserted.isEmpty() && end == last->at) {
        last->removed.prepend(removed);
        last->at = start;
    } else if (last && merge == Merge::deleting && with.isEmpty() && last->inserted.isEmpty() && start == last->at)
        last->removed += removed;
    else
        m_edits.push_back({start, removed, with});
    qsizetype held = 0;
    for (const Edit &edit : m_edits)
        held += edit.removed.size() + edit.inserted.size();
    auto kept = m_edits.begin();
    for (; kept != m_edits.end() && held > undoLimit; ++kept)
        held -= kept->removed.size() + kept->inserted.size();
    m_edits.erase(m_edits.begin(), kept);
    m_done = m_edits.size();
    change(start, end, with);
    m_lastMerge = m_edits.empty() ? Merge::no : merge;
}

void TextBox::change(qsizetype start, qsizetype end, const QString &with)
{
    {
        const QString removed = m_text.mid(start, end - start);
        if (start == 0 && end == m_text.size())
            m_text = with; // shares the new text, and lets the old one go whole
        else
            m_text.replace(start, end - start, with);
        if (m_text.capacity() - m_text.size() >= bigChange)
            m_text.squeeze();
        if (QAccessible::isActive()) {
            if (!removed.isEmpty()) {
                QAccessibleTextRemoveEvent gone(this, int(start), removed);
                QAccessible::updateAccessibility(&gone);
            }
            if (!with.isEmpty()) {
                QAccessibleTextInsertEvent added(this, int(start), with);
                QAccessible::updateAccessibility(&added);
            }
        }
    }
    const bool moved = m_cursor != start + with.size();
    m_anchor = m_cursor = start + with.size();
    // A screen reader follows the caret by these events, typing included.
    if (moved && QAccessible::isActive()) {
        QAccessibleTextCursorEvent caret(this, int(m_cursor));
        QAccessible::updateAccessibility(&caret);
    }
    textShown();
    emit textChanged(m_text);
    if (end - start >= bigChange)
        giveBackFreedMemory();
}

void TextBox::replaceSelection(const QString &with, Merge merge)
{
    if (hasSelectedText())
        merge = Merge::no;
    replace(selectionStart(), selectionEnd(), with, merge);
}

void TextBox::offerSelection() const
{
    // What the user selects, with the mouse or the keys, is the primary
    // selection, where there is one.
    if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TextBox::moveCursor(qsizetype position, bool select)
{
    const bool selectionChanges = select || hasSelectedText();
    const bool moved = position != m_cursor;
    m_cursor = position;
    if (!select)
        m_anchor = position;
    m_lastMerge = Merge::no;
    if (QAccessible::isActive()) {
        if (moved) {
            QAccessibleTextCursorEvent caret(this, int(m_cursor));
            QAccessible::updateAccessibility(&caret);
        }
        if (selectionChanges) {
            QAccessibleTextSelectionEvent chosen(this, int(selectionStart()), int(selectionEnd()));
            QAccessible::updateAccessibility(&chosen);
        }
    }
    textShown();
}

qsizetype TextBox::nextPosition(qsizetype from, QTextLayout::CursorMode mode) const
{
    if (from >= m_text.size())
        return m_text.size();
    const qsizetype start = startOfCodePoint(m_text, std::max<qsizetype>(0, from - stopWindow));
    const qsizetype end = endOfCodePoint(m_text, std::min(m_text.size(), from + stopWindow));
    const QTextLayout around(m_text.mid(start, end - start));
    const qsizetype next = start + around.nextCursorPosition(int(from - start), mode);
    // A word longer than what is read ends there, maybe between a letter and
    // its accents: the move then stops before that letter.
    if (mode == QTextLayout::SkipWords && next == end && end < m_text.size()) {
        const qsizetype letter = previousPosition(end, QTextLayout::SkipCharacters);
        if (letter > from && nextPosition(letter, QTextLayout::SkipCharacters) != end)
            return letter;
    }
    return next;
}

qsizetype TextBox::previousPosition(qsizetype from, QTextLayout::CursorMode mode) const
{
    if (from <= 0)
        return 0;
    const qsizetype start = startOfCodePoint(m_text, std::max<qsizetype>(0, from - stopWindow));
    const qsizetype end = endOfCodePoint(m_text, std::min(m_text.size(), from + stopWindow));
    const QTextLayout around(m_text.mid(start, end - start));
    const qsizetype previous = start + around.previousCursorPosition(int(from - start), mode);
    // Likewise back: a cut letter's accents go with it.
    if (mode == QTextLayout::SkipWords && previous == start && start > 0) {
        const qsizetype letter = nextPosition(start, QTextLayout::SkipCharacters);
        if (letter < from && previousPosition(letter, QTextLayout::SkipCharacters) != start)
            return letter;
    }
    return previous;
}

qsizetype TextBox::previousCodePoint(qsizetype from) const
{
    if (from >= 2 && m_text[from - 1].isLowSurrogate() && m_text[from - 2].isHighSurrogate())
        return from - 2;
    return std::max<qsizetype>(0, from - 1);
}

QStyleOptionFrame TextBox::panel() const
{
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    panel.state |= QStyle::State_Sunken;
    return panel;
}

QRect TextBox::textArea() const
{
    const QStyleOptionFrame frame = panel();
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    const int height = fontMetrics().height();
    return QRect(contents.x() + horizontalMargin, contents.y() + (contents.height() - height + 1) / 2,
                 contents.width() - 2 * horizontalMargin, height);
}

void TextBox::layOutShownPart() const
{
    if (!m_layoutStale)
        return;
    // A guess of how much text fills the box, doubled until it does, then
    // cut to what fits: every position laid out is then in sight, whatever
    // the direction of its script.
    const qreal room = roomForText();
    qsizetype length = qsizetype(room) / 2 + 16;
    qsizetype fitting = 0;
    for (;;) {
        length = endOfCodePoint(m_text, std::min(m_first + length, m_text.size())) - m_first;
        fitting = fittingLength(m_first, m_first + length, room, false);
        if (fitting < length || m_first + length >= m_text.size() || length >= mostLaidOut)
            break;
        length = std::min(2 * length, mostLaidOut);
    }
    m_layoutLength = fitting;
    m_layout.clearLayout();
    m_layout.setText(shownForm(QStringView(m_text).mid(m_first, m_layoutLength)));
    const bool composing = !m_preedit.isEmpty() && m_cursor >= m_first && m_cursor <= m_first + m_layoutLength;
    m_layout.setPreeditArea(composing ? int(m_cursor - m_first) : -1, composing ? m_preedit : QString());
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &attribute : m_preeditAttributes) {
        const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
        if (composing && attribute.type == QInputMethodEvent::TextFormat && format.isValid())
            formats.append({int(m_cursor - m_first) + attribute.start, attribute.length, format});
    }
    m_layout.setFormats(formats);
    layOutOneLine(m_layout, font());
    m_layoutStale = false;
}

qreal TextBox::roomForText() const
{
    // What an input method composes shows at the caret, beside the text.
    return textArea().width() - (m_preedit.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_preedit));
}

qsizetype TextBox::fittingLength(qsizetype start, qsizetype end, qreal room, bool fromTheEnd) const
{
    // Each width is measured as the part is drawn, alone, in both directions
    // of writing: a binary search over a few hundred characters.
    const auto fits = [&](qsizetype length) {
        const qsizetype from = fromTheEnd ? end - length : start;
        QTextLayout part(shownForm(QStringView(m_text).mid(from, length)));
        return layOutOneLine(part, font()).naturalTextWidth() <= room;
    };
    if (fits(end - start))
        return end - start;
    qsizetype fitting = 0, tooLong = end - start;
    while (tooLong - fitting > 1) {
        const qsizetype middle = (fitting + tooLong) / 2;
        (fits(middle) ? fitting : tooLong) = middle;
    }
    // Cut between characters, not inside one: a letter keeps its accents.
    if (fromTheEnd) {
        const qsizetype from = endOfCodePoint(m_text, end - fitting);
        const qsizetype stop = nextPosition(previousPosition(from, QTextLayout::SkipCharacters), QTextLayout::SkipCharacters);
        return end - (from == 0 || stop <= from ? from : std::min(stop, end));
    }
    const qsizetype to = startOfCodePoint(m_text, start + fitting);
    const qsizetype stop = previousPosition(to, QTextLayout::SkipCharacters);
    return (to == m_text.size() || nextPosition(stop, QTextLayout::SkipCharacters) == to ? to : std::max(stop, start)) - start;
}

qsizetype TextBox::firstShownEndingAt(qsizetype position) const
{
    const qreal room = roomForText();
    qsizetype length = qsizetype(room) / 2 + 16;
    for (;;) {
        const qsizetype start = startOfCodePoint(m_text, std::max<qsizetype>(0, position - length));
        const qsizetype fitting = fittingLength(start, position, room, true);
        if (fitting < position - start || start == 0 || length >= mostLaidOut)
            return position - fitting;
        length = std::min(2 * length, mostLaidOut);
    }
}

qsizetype TextBox::layoutXToPosition(qreal x, QTextLine::CursorPosition where) const
{
    layOutShownPart();
    qsizetype position = m_first + m_layout.lineAt(0).xToCursor(x, where);
    // Positions inside what an input method composes belong to the caret.
    if (!m_preedit.isEmpty() && position > m_cursor)
        position = std::max(m_cursor, position - m_preedit.size());
    return std::min(position, m_text.size());
}

int TextBox::layoutPosition(qsizetype position) const
{
    // What an input method composes is laid out at the caret, before the
    // character there.
    const int at = int(position - m_first);
    const int composed = int(m_layout.preeditAreaText().size());
    return composed > 0 && at >= m_layout.preeditAreaPosition() ? at + composed : at;
}

qsizetype TextBox::positionAt(QPoint point) const
{
    return layoutXToPosition(point.x() - textArea().left(), QTextLine::CursorBetweenCharacters);
}

QRect TextBox::cursorRect() const
{
    layOutShownPart();
    return caretRect(int(m_cursor - m_first) + m_preeditCursor);
}

QRect TextBox::anchorRect() const
{
    if (!hasSelectedText())
        return cursorRect();
    layOutShownPart();
    if (m_anchor < m_first || m_anchor > m_first + m_layoutLength)
        return QRect();
    return caretRect(layoutPosition(m_anchor));
}

QRect TextBox::caretRect(int inLayout) const
{
    const QRect area = textArea();
    const qreal x = m_layout.lineAt(0).cursorToX(inLayout);
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    return QRect(area.left() + qRound(x), area.top(), width, area.height());
}

QRect TextBox::characterRect(qsizetype position) const
{
    layOutShownPart();
    if (position < m_first || position >= m_first + m_layoutLength)
        return QRect();
    const QTextLine line = m_layout.lineAt(0);
    const int from = layoutPosition(position);
    const qreal left = line.cursorToX(from);
    const qreal right = line.cursorToX(m_layout.nextCursorPosition(from));
    const QRect area = textArea();
    return QRect(area.left() + qRound(std::min(left, right)), area.top(), qRound(std::abs(right - left)),
                 area.height())
        .intersected(area);
}

void TextBox::textShown()
{
    m_layoutStale = true;
    m_first = startOfCodePoint(m_text, std::min(m_first, m_text.size()));
    if (m_cursor < m_first) {
        m_first = m_cursor;
    } else {
        layOutShownPart();
        if (m_cursor > m_first + m_layoutLength)
            m_first = firstShownEndingAt(m_cursor);
    }
    // With room to spare on the right, as after deleting at the end, the
    // line's end comes to the box's right edge.
    if (m_first > 0) {
        m_layoutStale = true;
        layOutShownPart();
        if (m_first + m_layoutLength == m_text.size())
            m_first = std::min(m_first, firstShownEndingAt(m_text.size()));
    }
    m_layoutStale = true;
    restartBlinking();
    updateMicroFocus();
    update();
}

void TextBox::restartBlinking()
{
    m_cursorShown = true;
    killTimer(std::exchange(m_blinkTimer, 0));
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        m_blinkTimer = startTimer(QApplication::cursorFlashTime() / 2);
}

} // namespace lanyue
