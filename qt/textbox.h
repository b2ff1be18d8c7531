#pragma once

#include "editableline.h"

#include <QInputMethodEvent>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class QMenu;
class QStyleOptionFrame;

namespace lanyue {

// A one-line text box for texts of any length: a pasted text of megabytes
// stays one line, its line breaks kept, and is edited as a short one is.
// QLineEdit lays out its whole line at every repaint and every edit, which
// at 5 MB takes seconds a key press; this box lays out only the part of the
// line that shows, so a key press costs the same at any length. The text and
// its editing are an EditableLine; the box shows it, and hands it the keys,
// the mouse and the input method. Positions count UTF-16 units, as QString
// does.
class TextBox : public QWidget
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    QString text() const { return m_line.text(); }
    // Replaces the whole text, as a program does: the caret goes to the end
    // and the undo history is emptied.
    void setText(const QString &text) { m_line.setText(text); }
    void clear() { setText(QString()); }

    qsizetype cursorPosition() const { return m_line.cursor(); }
    void setCursorPosition(qsizetype position) { m_line.moveCursor(position); }
    bool hasSelectedText() const { return m_line.hasSelectedText(); }
    qsizetype selectionStart() const { return m_line.selectionStart(); }
    qsizetype selectionEnd() const { return m_line.selectionEnd(); }
    QString selectedText() const { return m_line.selectedText(); }
    // Selects from start for length units, leaving the caret at the far end.
    void setSelection(qsizetype start, qsizetype length) { m_line.setSelection(start, start + length); }
    void selectAll() { m_line.selectAll(); }
    void deselect() { m_line.deselect(); }

    // The caret's rectangle, and the rectangle of the character at position,
    // in this widget's coordinates; empty for a character out of sight.
    QRect cursorRect() const;
    QRect characterRect(qsizetype position) const;
    // The position nearest to point, in this widget's coordinates.
    qsizetype positionAt(QPoint point) const;

    bool isUndoAvailable() const { return m_line.isUndoAvailable(); }
    bool isRedoAvailable() const { return m_line.isRedoAvailable(); }
    void undo() { m_line.undo(); }
    void redo() { m_line.redo(); }
    void cut() { m_line.cut(); }
    void copy() const { m_line.copy(); }
    void paste() { m_line.paste(); }

    // The box's right-click menu, in the language of Qt's own translations;
    // the caller owns it.
    QMenu *createStandardContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the line tells: a change of its text, a move of its caret or
    // selection.
    void textReplaced(qsizetype at, const QString &removed, const QString &inserted);
    void cursorMoved(qsizetype previousAnchor, qsizetype previousCursor);

    // Where an input method is shown the text from.
    qsizetype surroundingStart() const;
    // The mouse selects by characters from a click, by words from a double
    // click: the caret goes to position, the selection grows by words.
    void dragTo(qsizetype position);

    // The frame as the style draws it, and the line inside it.
    QStyleOptionFrame panel() const;
    QRect textArea() const;
    // Lays out the part of the line that shows, from m_first on, if it has
    // changed; the layout's position 0 is m_first.
    void layOutShownPart() const;
    // Lays out a part of the text alone as one line, the way the whole line
    // runs; its width is the room, and its baseline the font's.
    QTextLine layOutAlone(QTextLayout &layout, qreal room) const;
    // The width left for the text once an input method's composition is
    // shown.
    qreal roomForText() const;
    // How many units of the text from start to end fit in room, counted
    // from start or from end.
    qsizetype fittingLength(qsizetype start, qsizetype end, qreal room, bool fromTheEnd) const;
    // The first position of the widest part of the line that ends at
    // position and fits in the box.
    qsizetype firstShownEndingAt(qsizetype position) const;
    // The position at x in the part of the line that shows: between the
    // characters nearest to x, or before the character x is on.
    qsizetype layoutXToPosition(qreal x, QTextLine::CursorPosition where) const;
    // A caret's rectangle at the selection's other end, empty if that is out
    // of sight; and at a position of the layout, which is laid out.
    QRect anchorRect() const;
    QRect caretRect(int inLayout) const;
    // The layout's position of the character at position, which shows.
    int layoutPosition(qsizetype position) const;
    void textShown();
    void restartBlinking();

    EditableLine m_line;
    qsizetype m_first = 0; // the first position that shows
    QString m_preedit;     // what an input method is composing, at the caret
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;
    int m_preeditCursor = 0;

    mutable QTextLayout m_layout;
    mutable bool m_layoutStale = true;
    mutable qsizetype m_layoutLength = 0;

    int m_blinkTimer = 0;
    bool m_cursorShown = false;
    // Clicks in a row, counted as the platform counts a double click: each
    // press soon after the last and near it. Two select a word and three the
    // line; a drag from two selects words.
    int m_clicks = 0;
    ulong m_lastPressTime = 0;
    QPointF m_lastPressPlace;
    bool m_selectingByMouse = false;
    std::pair<qsizetype, qsizetype> m_firstWord; // the word a double click selected
};

} // namespace lanyue
