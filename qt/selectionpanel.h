#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace lanyue {

// The panel beside a selection in another program: its translation with
// 复制 and 替换, or a message where there is none. It never takes the keyboard
// focus, so that the program keeps its caret and selection; a click elsewhere
// closes it (the panel holds the pointer while it is open), and the resident
// window closes it on Esc.
class SelectionPanel : public QWidget
{
    Q_OBJECT

public:
    // takesFocus: where the panel must hold the focus to read the clipboard
    // (on Wayland, which gives it only to the window in front).
    explicit SelectionPanel(bool takesFocus = false);

    // Shown near the point, on its screen, titled (for screen readers) with
    // the direction's caption. With replace, 替换 is offered beside 复制.
    void showTranslation(const QString &caption, const QString &translation, bool replace, QPoint near);
    void showMessage(const QString &caption, const QString &message, QPoint near);
    void setStatus(const QString &status);
    QString translation() const;

signals:
    void copyPressed();
    void replacePressed();
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place(QPoint near);

    QScrollArea *m_scroll;
    QLabel *m_translation, *m_status;
    QPushButton *m_copy, *m_replace;
    bool m_takesFocus;
};

} // namespace lanyue
