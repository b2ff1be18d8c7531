#pragma once

#include <QWidget>

#include "translate.h"

class QFrame;
class QLabel;
class QPushButton;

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
    void copyOutput();
    void reportFailure(const QString &message);

    ClipboardWriter m_putOnClipboard;

    QFrame *Picture1;
    QLabel *Image1;
    QLabel *Label1;
    QPushButton *cmdCopy;
    QPushButton *cmdMT;
    QPushButton *cmdTM;
    TextBox *txtIn;
    TextBox *txtOut;
};

} // namespace lanyue
