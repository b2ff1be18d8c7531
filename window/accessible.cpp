#include "accessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

// A text box as screen readers read it. Qt 6.4's own interface for a line
// edit asks QAccessibleTextInterface::textAtOffset for the word or sentence at
// the end of the text, where QTextBoundaryFinder finds no next boundary and
// the search never ends: the window hangs as soon as a screen reader follows
// the caret to the end by word. Qt's interface is not exported, so this one
// stands in for it whole, over QLineEdit's public functions, and answers that
// one question itself.
class AccessibleTextBox : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleTextBox(QLineEdit *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? box()->text() : QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(kind, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !box()->isReadOnly();
        state.readOnly = box()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The caret and the selection.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = box()->selectionEnd();
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            box()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    // The text.
    QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
    int characterCount() const override { return int(box()->text().size()); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        offset = resolved(offset);
        // At the end of the text the word or sentence there is the one that
        // ends there, as at the last character.
        const int length = characterCount();
        if (offset == length && length > 0
            && (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary))
            offset = length - 1;
        return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        QString before = QAccessibleTextInterface::textBeforeOffset(resolved(offset), boundary, start, end);
        // With nothing before the first word, Qt gives a start of -1 but an
        // end of 0; both are -1 for nothing.
        if (*start < 0)
            *end = -1;
        return before;
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return QAccessibleTextInterface::textAfterOffset(resolved(offset), boundary, start, end);
    }

    // Places on the screen. QLineEdit tells where its caret is, not where any
    // character is: a character's place is measured from the caret, which is
    // right up to the kerning between the two. The caret's rectangle is
    // centred on the caret.
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int from = box()->cursorPosition();
        const QFontMetrics metrics(box()->font());
        const int shift = offset >= from ? metrics.horizontalAdvance(text(from, offset))
                                         : -metrics.horizontalAdvance(text(offset, from));
        const QRect place(caret.left() + caret.width() / 2 + shift, caret.top(), metrics.horizontalAdvance(character),
                          caret.height());
        return place.translated(box()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }

    // Editing, as a user would, one whole new text at a time.
    void deleteText(int start, int end) override { box()->setText(box()->text().remove(start, end - start)); }
    void insertText(int offset, const QString &text) override { box()->setText(box()->text().insert(offset, text)); }
    void replaceText(int start, int end, const QString &text) override
    {
        box()->setText(box()->text().replace(start, end - start, text));
    }

private:
    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }

    // -1 stands for the end of the text and -2 for the caret.
    int resolved(int offset) const
    {
        return offset == -1 ? characterCount() : offset == -2 ? cursorPosition() : offset;
    }
};

} // namespace

QAccessibleInterface *accessibleInterface(const QString &className, QObject *object)
{
    // The window is a window to a screen reader, not a filler inside one.
    if (className == "lanyue::fore"_L1)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // The picture panel holds the picture and takes the focus: a panel, not
    // the frame of a window.
    if (className == "QFrame"_L1 && object->objectName() == "Picture1"_L1)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Pane);
    if (className == "QLineEdit"_L1)
        return new AccessibleTextBox(static_cast<QLineEdit *>(object));
    return nullptr;
}

} // namespace lanyue
