#pragma once

#include <QWidget>

#include "translate.h"

class QFrame;
class QLabel;

namespace lanyue {

class TextBox;

// Puts a text on the system clipboard, replacing all it held; false when the
// clipboard did not take it.
using ClipboardWriter = bool (*)(const QString &text);
bool putOnSystemClipboard(const QString &text);

// The program's only window: an input box, an output box, two direction
// buttons and a copy button over a background picture, at a fixed layout.
class fore : public QWidget
{
    Q_OBJECT

public:
    explicit fore(ClipboardWriter putOnClipboard = putOnSystemClipboard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TranslateText(TextBox *source, TextBox *destination, const Translator &table);
    void copyText(const TextBox *source);
    void reportFailure(const QString &message);

    ClipboardWriter m_putOnClipboard;

    // The picture panel, and the picture in it, which draws the panel's focus
    // mark over itself.
    QFrame *m_panel = nullptr;
    QLabel *m_picture = nullptr;
};

} // namespace lanyue
