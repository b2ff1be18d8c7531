#pragma once

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <vector>

class QMenu;
class QStyleOptionFrame;

namespace lanyue {

// A one-line text box for texts of any length: a pasted text of megabytes
// stays one line, its line breaks kept, and is edited as a short one is.
// QLineEdit lays out its whole line at every repaint and every edit, which
// at 5 MB takes seconds a key press; this box lays out only the part of the
// line that shows, so a key press costs the same at any length. Positions
// count UTF-16 units, as QString does.
class TextBox : public QWidget
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Replaces the whole text, as a program does: the caret goes to the end
    // and the undo history is emptied.
    void setText(const QString &text);
    void clear() { setText(QString()); }

    qsizetype cursorPosition() const { return m_cursor; }
    void setCursorPosition(qsizetype position);
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    QString selectedText() const;
    // Selects from start for length units, leaving the caret at the far end.
    void setSelection(qsizetype start, qsizetype length);
    void selectAll();
    void deselect();

    // The caret's rectangle, and the rectangle of the character at position,
    // in this widget's coordinates; empty for a character out of sight.
    QRect cursorRect() const;
    QRect characterRect(qsizetype position) const;
    // The position nearest to point, in this widget's coordinates.
    qsizetype positionAt(QPoint point) const;

    bool isUndoAvailable() const { return m_done > 0; }
    bool isRedoAvailable() const { return m_done < m_edits.size(); }
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();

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
    // One change of the text, as undo takes it back.
    struct Edit
    {
        qsizetype at;
        QString removed;
        QString inserted;
    };
    enum class Merge { no, typing, deleting };
    using Command = void (*)(TextBox &box);

    // What the box does for a key, or nullptr for a key it leaves alone.
    static Command commandFor(const QKeyEvent *event);

    // Every change by the user goes through here, into the undo history.
    void replace(qsizetype start, qsizetype end, const QString &with, Merge merge = Merge::no);
    // The change itself, without the undo history.
    void change(qsizetype start, qsizetype end, const QString &with);
    void moveCursor(qsizetype position, bool select);
    void replaceSelection(const QString &with, Merge merge = Merge::no);
    // Makes the selected text the primary selection.
    void offerSelection() const;

    // The caret's next or previous stop, by character or by word.
    qsizetype nextPosition(qsizetype from, QTextLayout::CursorMode mode) const;
    qsizetype previousPosition(qsizetype from, QTextLayout::CursorMode mode) const;
    qsizetype previousCodePoint(qsizetype from) const;
    // Where the part of the text an input method is shown starts.
    qsizetype surroundingStart() const;

    // The frame as the style draws it, and the line inside it.
    QStyleOptionFrame panel() const;
    QRect textArea() const;
    // Lays out the part of the line that shows, from m_first on, if it has
    // changed; the layout's position 0 is m_first.
    void layOutShownPart() const;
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

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    qsizetype m_first = 0; // the first position that shows
    QString m_preedit;     // what an input method is composing, at the caret
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;
    int m_preeditCursor = 0;

    std::vector<Edit> m_edits;
    std::size_t m_done = 0; // edits in m_edits that are not undone
    Merge m_lastMerge = Merge::no;

    mutable QTextLayout m_layout;
    mutable bool m_layoutStale = true;
    mutable qsizetype m_layoutLength = 0;

    int m_blinkTimer = 0;
    bool m_cursorShown = false;
    bool m_selectingByMouse = false;
    QElapsedTimer m_sinceDoubleClick;
};

} // namespace lanyue
