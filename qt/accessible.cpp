#include "accessible.h"

#include "design.h"
#include "fore.h"
#include "textbox.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QVariant>

#include <algorithm>
#include <string_view>

namespace lanyue {

namespace {

// The design's name of the picture panel, which the window gives its widget.
constexpr std::string_view pictureName = [] {
    for (const design::Control &row : design::controls)
        if (row.kind == design::Kind::PicturePanel)
            return row.name;
    return std::string_view();
}();

// How much text around an offset is read for the character, word or
// sentence there: Qt's boundary search reads the whole text it is given,
// megabytes at each move of the caret in a long text.
constexpr int boundaryWindow = 2048;

// A part of a box's text, as Qt's boundary search reads it.
class TextPart : public QAccessibleTextInterface
{
public:
    explicit TextPart(QString text)
        : m_text(std::move(text))
    {}
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return int(m_text.size()); }
    // The search asks for nothing else.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString m_text;
};

// A text box as screen readers read it. Qt's default answer to a request for
// the word or sentence at the end of the text never comes:
// QTextBoundaryFinder finds no next boundary there, and the search in
// QAccessibleTextInterface::textAtOffset loops for good. That request is
// answered here as for the last character.
class AccessibleTextBox : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleTextBox(TextBox *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {}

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
        state.editable = true;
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
            *start = int(box()->selectionStart());
            *end = int(box()->selectionEnd());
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
    int cursorPosition() const override { return int(box()->cursorPosition()); }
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
        return around(offset, boundary, start, end, &QAccessibleTextInterface::textAtOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        QString before = around(resolved(offset), boundary, start, end, &QAccessibleTextInterface::textBeforeOffset);
        // With nothing before the first word, Qt gives a start of -1 but an
        // end of 0; both are -1 for nothing.
        if (*start < 0)
            *end = -1;
        return before;
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return around(resolved(offset), boundary, start, end, &QAccessibleTextInterface::textAfterOffset);
    }

    // Places on the screen, for the part of the line that shows.
    QRect characterRect(int offset) const override
    {
        const QRect place = box()->characterRect(offset);
        return place.isEmpty() ? QRect() : place.translated(box()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inBox = box()->mapFromGlobal(point);
        return box()->rect().contains(inBox) ? int(box()->positionAt(inBox)) : -1;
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
    TextBox *box() const { return static_cast<TextBox *>(widget()); }

    // -1 stands for the end of the text and -2 for the caret.
    int resolved(int offset) const
    {
        return offset == -1 ? characterCount() : offset == -2 ? cursorPosition() : offset;
    }

    using Search = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    // Qt's search for the character, word or sentence at, before or after an
    // offset, over the text around it; a line or the whole text over all of it.
    QString around(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end, Search search) const
    {
        const int length = characterCount();
        const bool nearby = boundary == QAccessible::CharBoundary || boundary == QAccessible::WordBoundary
            || boundary == QAccessible::SentenceBoundary;
        const int from = nearby ? std::clamp(offset - boundaryWindow, 0, length) : 0;
        const TextPart part(text(from, nearby ? std::min(length, offset + boundaryWindow) : length));
        const QString found = (part.*search)(offset - from, boundary, start, end);
        if (*start >= 0)
            *start += from;
        if (*end >= 0)
            *end += from;
        return found;
    }
};

} // namespace

QAccessibleInterface *accessibleInterface(const QString &, QObject *object)
{
    // Matched on the classes themselves, not their names, so that a renamed
    // class cannot silently fall back to Qt's defaults. Qt asks once for each
    // class the object is, the most derived first.
    // The window is a window to a screen reader, not a filler inside one.
    if (auto *window = qobject_cast<fore *>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    // The picture panel holds the picture and takes the focus: a panel, not
    // the frame of a window.
    if (object->metaObject() == &QFrame::staticMetaObject
        && object->objectName() == QString::fromUtf8(pictureName.data(), qsizetype(pictureName.size())))
        return new QAccessibleWidget(static_cast<QFrame *>(object), QAccessible::Pane);
    if (auto *box = qobject_cast<TextBox *>(object))
        return new AccessibleTextBox(box);
    return nullptr;
}

} // namespace lanyue
