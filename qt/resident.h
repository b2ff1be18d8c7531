#pragma once

#include <QMenu>
#include <QObject>

#include "selectionpanel.h"
#include "x11desktop.h"

#include <optional>

class QAction;
class QSystemTrayIcon;

namespace lanyue {

namespace design {
struct Control;
}

// The window kept at hand in the notification area (lanyue --resident): a
// global key per direction translates the selection of the program in front
// in a panel beside the pointer, which copies the translation or pastes it
// over the selection and puts the user's clipboard back.
class Resident : public QObject
{
    Q_OBJECT

public:
    // window: the program's window, shown from the menu and hidden again on
    // closing. x11: null where there is no X server (no keys then).
    Resident(QWidget *window, X11Desktop *x11);

    // The XDG autostart entry that starts the resident window at login.
    static QString autostartPath();

private:
    void translate(const design::Control &button);
    void copy();
    void replace();
    void setAutostart(bool on);
    void panelClosed();

    QWidget *m_window;
    X11Desktop *m_x11;
    QMenu m_menu;
    QSystemTrayIcon *m_tray;
    QAction *m_autostart;
    SelectionPanel m_panel;
    // The panel's translation, and the clipboard to put back after 替换.
    QString m_translation;
    std::optional<X11Desktop::Contents> m_saved;
};

// The panel on the clipboard's text (lanyue --panel mt|tm), for desktops
// that keep other programs' keys and selections to themselves (Wayland).
// Ends the program when the panel closes.
void showPanelOnClipboard(const design::Control &button);

} // namespace lanyue
