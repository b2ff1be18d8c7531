#include "textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

// The text's distance from the frame's sides, as in Qt's own line edit.
constexpr int horizontalMargin = 2;
// How much text around the caret an input method is shown.
constexpr qsizetype surroundingWindow = 512;
// The most text laid out at once to fill the box, several units a pixel: a
// line of nothing but zero-width characters shows only its first part, at a
// bounded cost. Kept small because a letter under combining marks takes some
// microseconds a mark to lay out, and a key lays the part out several times.
constexpr qsizetype mostLaidOut = qsizetype(1) << 11;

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
    connect(&m_line, &EditableLine::textReplaced, this, &TextBox::textReplaced);
    connect(&m_line, &EditableLine::cursorMoved, this, &TextBox::cursorMoved);
}

void TextBox::textReplaced(qsizetype at, const QString &removed, const QString &inserted)
{
    m_layoutStale = true;
    if (QAccessible::isActive()) {
        if (!removed.isEmpty() && !inserted.isEmpty()) {
            QAccessibleTextUpdateEvent changed(this, int(at), removed, inserted);
            QAccessible::updateAccessibility(&changed);
        } else if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent gone(this, int(at), removed);
            QAccessible::updateAccessibility(&gone);
        } else if (!inserted.isEmpty()) {
            QAccessibleTextInsertEvent added(this, int(at), inserted);
            QAccessible::updateAccessibility(&added);
        }
    }
    if (removed != inserted)
        emit textChanged(m_line.text());
}

void TextBox::cursorMoved(qsizetype previousAnchor, qsizetype previousCursor)
{
    // A screen reader follows the caret by these events, typing included.
    if (QAccessible::isActive()) {
        if (m_line.cursor() != previousCursor) {
            QAccessibleTextCursorEvent caret(this, int(m_line.cursor()));
            QAccessible::updateAccessibility(&caret);
        }
        if (m_line.hasSelectedText() || previousAnchor != previousCursor) {
            QAccessibleTextSelectionEvent chosen(this, int(m_line.selectionStart()), int(m_line.selectionEnd()));
            QAccessible::updateAccessibility(&chosen);
        }
    }
    textShown();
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
    addEntry("Delete", QKeySequence::UnknownKey, selected, [this] { m_line.replaceSelection(QString()); });
    menu->addSeparator();
    addEntry("Select All", QKeySequence::SelectAll,
             !text().isEmpty() && selectionEnd() - selectionStart() < text().size(), &TextBox::selectAll);
    return menu;
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype from = surroundingStart();
    const QString &text = m_line.text();
    const qsizetype cursor = m_line.cursor();
    const qsizetype to = endOfCodePoint(text, std::min(text.size(), cursor + surroundingWindow));
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect();
    case Qt::ImAnchorRectangle: return anchorRect();
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(cursor - from);
    case Qt::ImAnchorPosition: return int(std::clamp(m_line.anchor(), from, to) - from);
    case Qt::ImSurroundingText: return text.mid(from, to - from);
    case Qt::ImTextBeforeCursor: return text.mid(from, cursor - from);
    case Qt::ImTextAfterCursor: return text.mid(cursor, to - cursor);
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
        if (EditableLine::isCommand(key)
            || ((plain == Qt::NoModifier || plain == Qt::ShiftModifier) && key->key() < Qt::Key_Escape)) {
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

    // The text stops at the margins, and at the frame above and below: a
    // glyph of a taller font, and the line an input method underlines its
    // composition with, may lie outside the font's height.
    const QRect area = textArea();
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    painter.setClipRect(QRect(area.left(), contents.top(), area.width(), contents.height()));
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
        m_layout.drawCursor(&painter, area.topLeft(), int(m_line.cursor() - m_first) + m_preeditCursor,
                            style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_line.processKey(event))
        return event->ignore();
    event->accept();
}

qsizetype TextBox::surroundingStart() const
{
    // An input method sees the text around the caret, not all of a long one.
    return startOfCodePoint(m_line.text(), std::max<qsizetype>(0, m_line.cursor() - surroundingWindow));
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // A selection counts from the start of the text the input method was
    // shown; what it commits goes in after that start, which stays put.
    const qsizetype shownFrom = surroundingStart();
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        const qsizetype caret = m_line.cursor(), length = m_line.text().size();
        qsizetype start = selectionStart(), end = selectionEnd();
        // What the input method replaces, or where it inserts, counts from
        // the caret.
        if (event->replacementStart() != 0 || event->replacementLength() != 0) {
            start = std::clamp<qsizetype>(caret + event->replacementStart(), 0, length);
            end = std::clamp<qsizetype>(start + event->replacementLength(), start, length);
        }
        m_line.replace(start, end, event->commitString());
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
            m_line.setSelection(shownFrom + attribute.start, shownFrom + attribute.start + attribute.length);
        }
    }
    m_preeditAttributes = event->attributes();
    textShown();
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    // A press counts with the clicks before it when it comes within the
    // double-click interval of the last and within the double-click
    // distance of it, as the platform counts a double click; a fourth
    // starts again.
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPointF moved = event->position() - m_lastPressPlace;
    const bool inARow = m_clicks > 0 && m_clicks < 3
        && event->timestamp() - m_lastPressTime < ulong(hints->mouseDoubleClickInterval())
        && std::max(std::abs(moved.x()), std::abs(moved.y())) <= hints->mouseDoubleClickDistance();
    m_clicks = inARow ? m_clicks + 1 : 1;
    m_lastPressTime = event->timestamp();
    m_lastPressPlace = event->position();
    m_firstWord = {-1, -1};
    m_selectingByMouse = m_clicks < 3;
    if (m_clicks == 1) {
        m_line.moveCursor(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    } else if (m_clicks == 2) {
        // The word under the mouse: the word of the character the mouse is
        // on, or past the end of the line, the last.
        const qreal x = event->position().x() - textArea().left();
        m_firstWord = m_line.wordAt(layoutXToPosition(x, QTextLine::CursorOnCharacter));
        m_line.setSelection(m_firstWord.first, m_firstWord.second);
    } else {
        m_line.selectAll();
    }
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The platform reports a double click after the press that makes it,
    // which the box counted already; one reported alone stands for that
    // press.
    if (event->button() != Qt::LeftButton || event->timestamp() == m_lastPressTime)
        return;
    m_clicks = 1;
    m_lastPressTime = event->timestamp();
    m_lastPressPlace = event->position();
    mousePressEvent(event);
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectingByMouse || !(event->buttons() & Qt::LeftButton))
        return;
    // Beyond either end of the box the line scrolls a character a move: back
    // beyond the side the shown part starts at, on beyond the other.
    const QRect area = textArea();
    const int x = event->position().toPoint().x();
    const bool beyondLeft = x<area.left(), beyondRight = x> area.right();
    if (beyondLeft || beyondRight) {
        const bool backwards = beyondLeft != m_line.isRightToLeft();
        const int otherEdge = beyondLeft ? area.right() : area.left();
        dragTo(backwards ? m_line.previousCharacter(m_first)
                         : m_line.nextCharacter(positionAt({otherEdge, area.center().y()})));
    } else {
        dragTo(positionAt(event->position().toPoint()));
    }
}

void TextBox::dragTo(qsizetype position)
{
    const auto [wordStart, wordEnd] = m_firstWord;
    if (wordStart < 0)
        return m_line.moveCursor(position, true);
    // From a double click the selection keeps the first word whole and
    // grows by whole words.
    if (position < wordStart)
        m_line.setSelection(wordEnd, m_line.wordAt(position).first);
    else if (position > wordEnd)
        m_line.setSelection(wordStart, m_line.wordAt(position - 1).second);
    else
        m_line.setSelection(wordStart, wordEnd);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton) {
        m_selectingByMouse = false;
        m_line.offerSelection();
    } else if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QString chosen = clipboard->text(QClipboard::Selection);
        m_line.moveCursor(positionAt(event->position().toPoint()));
        if (!chosen.isEmpty())
            m_line.replaceSelection(chosen);
    }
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
    m_line.moveCursor(positionAt(event->position().toPoint()));
    event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent *event)
{
    m_line.moveCursor(positionAt(event->position().toPoint()));
    m_line.replaceSelection(event->mimeData()->text());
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
        length = endOfCodePoint(m_line.text(), std::min(m_first + length, m_line.text().size())) - m_first;
        fitting = fittingLength(m_first, m_first + length, room, false);
        if (fitting < length || m_first + length >= m_line.text().size() || length >= mostLaidOut)
            break;
        length = std::min(2 * length, mostLaidOut);
    }
    m_layoutLength = fitting;
    m_layout.clearLayout();
    const qsizetype cursor = m_line.cursor();
    m_layout.setText(shownForm(QStringView(m_line.text()).mid(m_first, m_layoutLength)));
    const bool composing = !m_preedit.isEmpty() && cursor >= m_first && cursor <= m_first + m_layoutLength;
    m_layout.setPreeditArea(composing ? int(cursor - m_first) : -1, composing ? m_preedit : QString());
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &attribute : m_preeditAttributes) {
        const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
        if (composing && attribute.type == QInputMethodEvent::TextFormat && format.isValid())
            formats.append({int(cursor - m_first) + attribute.start, attribute.length, format});
    }
    m_layout.setFormats(formats);
    layOutAlone(m_layout, room);
    m_layoutStale = false;
}

QTextLine TextBox::layOutAlone(QTextLayout &layout, qreal room) const
{
    // Each part runs as the whole line does, from its first letter with a
    // direction; a run of the other direction inside it still reads its own
    // way. A line that runs right to left starts at the right.
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(m_line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(m_line.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(room);
    // The baseline stays where the box's font puts it, whichever fonts the
    // part needs: a taller fallback font would push it down.
    line.setPosition(QPointF(0, fontMetrics().ascent() - line.ascent()));
    layout.endLayout();
    return line;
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
    const QString &text = m_line.text();
    const auto fits = [&](qsizetype length) {
        const qsizetype from = fromTheEnd ? end - length : start;
        QTextLayout part(shownForm(QStringView(text).mid(from, length)));
        return layOutAlone(part, room).naturalTextWidth() <= room;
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
        const qsizetype from = endOfCodePoint(text, end - fitting);
        const qsizetype stop = m_line.nextCharacter(m_line.previousCharacter(from));
        return end - (from == 0 || stop <= from ? from : std::min(stop, end));
    }
    const qsizetype to = startOfCodePoint(text, start + fitting);
    const qsizetype stop = m_line.previousCharacter(to);
    return (to == text.size() || m_line.nextCharacter(stop) == to ? to : std::max(stop, start)) - start;
}

qsizetype TextBox::firstShownEndingAt(qsizetype position) const
{
    const qreal room = roomForText();
    qsizetype length = qsizetype(room) / 2 + 16;
    for (;;) {
        const qsizetype start = startOfCodePoint(m_line.text(), std::max<qsizetype>(0, position - length));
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
    if (!m_preedit.isEmpty() && position > m_line.cursor())
        position = std::max(m_line.cursor(), position - m_preedit.size());
    return std::min(position, m_line.text().size());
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
    return caretRect(int(m_line.cursor() - m_first) + m_preeditCursor);
}

QRect TextBox::anchorRect() const
{
    if (!hasSelectedText())
        return cursorRect();
    layOutShownPart();
    const qsizetype anchor = m_line.anchor();
    if (anchor < m_first || anchor > m_first + m_layoutLength)
        return QRect();
    return caretRect(layoutPosition(anchor));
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
    return QRect(area.left() + qRound(std::min(left, right)), area.top(), qRound(std::abs(right - left)), area.height())
        .intersected(area);
}

void TextBox::textShown()
{
    m_layoutStale = true;
    const QString &text = m_line.text();
    const qsizetype cursor = m_line.cursor();
    m_first = startOfCodePoint(text, std::min(m_first, text.size()));
    qsizetype laidOutAt = -1; // where the layout made here starts
    if (cursor < m_first) {
        m_first = cursor;
    } else {
        layOutShownPart();
        laidOutAt = m_first;
        if (cursor > m_first + m_layoutLength)
            m_first = firstShownEndingAt(cursor);
    }
    // With room to spare after the line's end, as after deleting there, the
    // end comes to the box's edge.
    if (m_first > 0) {
        if (m_first != laidOutAt) {
            m_layoutStale = true;
            layOutShownPart();
            laidOutAt = m_first;
        }
        if (m_first + m_layoutLength == text.size())
            m_first = std::min(m_first, firstShownEndingAt(text.size()));
    }
    if (m_first != laidOutAt)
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
