#include "resident.h"

#include "design.h"
#include "translator_of.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <span>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lanyue {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The panel's keys while it is open, beside the global keys (by their rows).
enum PanelKey { escapeKey = 100, copyKey, replaceKey };

const design::Control &copyRow()
{
    return *std::find_if(std::begin(design::controls), std::end(design::controls),
                         [](const design::Control &row) { return row.action == design::Action::copy; });
}

// The text through the button's direction, or the message that says why
// there is none; empty where it is a translation.
QString translated(const design::Control &button, QString &text)
{
    if (text.size() > design::selectionLimit)
        return fromUtf8(design::selectionTooLarge)
            .replace(u"{count}"_s, QString::number(text.size()))
            .replace(u"{limit}"_s, QString::number(design::selectionLimit));
    design::translatorOf(button).translate(
        std::span(reinterpret_cast<char16_t *>(text.data()), std::size_t(text.size())));
    return {};
}

} // namespace

Resident::Resident(QWidget *window, X11Desktop *x11)
    : m_window(window),
      m_x11(x11),
      m_tray(new QSystemTrayIcon(QIcon(u":/icon.png"_s), this))
{
    // Closing the window hides it; 退出 ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    window->setAttribute(Qt::WA_QuitOnClose, false);

    // A menu of its own, not the window's: a popup whose parent window was
    // never shown does not show either.
    QMenu *menu = &m_menu;
    QAction *show = menu->addAction(fromUtf8(design::trayShowWindow));
    m_autostart = menu->addAction(fromUtf8(design::trayAutostart));
    m_autostart->setCheckable(true);
    m_autostart->setChecked(QFile::exists(autostartPath()));
    menu->addSeparator();
    QAction *quit = menu->addAction(fromUtf8(design::trayQuit));
    m_tray->setContextMenu(menu);
    m_tray->setToolTip(fromUtf8(design::residentName));
    m_tray->show();

    auto showWindow = [window] {
        window->show();
        window->raise();
        window->activateWindow();
    };
    connect(show, &QAction::triggered, this, showWindow);
    connect(m_tray, &QSystemTrayIcon::activated, this, [showWindow](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showWindow();
    });
    connect(m_autostart, &QAction::toggled, this, &Resident::setAutostart);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(&m_panel, &SelectionPanel::copyPressed, this, &Resident::copy);
    connect(&m_panel, &SelectionPanel::replacePressed, this, &Resident::replace);
    connect(&m_panel, &SelectionPanel::closed, this, &Resident::panelClosed);
    if (!x11)
        return;

    connect(x11, &X11Desktop::keyPressed, this, [this](int id) {
        if (id == escapeKey)
            m_panel.hide();
        else if (id == copyKey)
            copy();
        else if (id == replaceKey)
            replace();
        else
            translate(design::controls[std::size_t(design::globalKeys[id].button)]);
    });
    // Each key another program holds is named once, in the notification area.
    // One message for them all: a second would replace the first.
    QStringList taken;
    for (int id = 0; id < int(std::size(design::globalKeys)); ++id) {
        const design::GlobalKey &key = design::globalKeys[id];
        if (x11->grab(id, key.letter, X11Desktop::ctrlAlt))
            continue;
        taken << fromUtf8(design::keyTaken)
                     .replace(u"{key}"_s, fromUtf8(key.name))
                     .replace(u"{caption}"_s, fromUtf8(design::controls[std::size_t(key.button)].caption));
        qWarning("%s", qUtf8Printable(taken.back()));
    }
    if (!taken.isEmpty())
        QTimer::singleShot(0, this, [this, message = taken.join(u'\n')] {
            m_tray->showMessage(fromUtf8(design::residentName), message, QSystemTrayIcon::Warning);
        });
}

QString Resident::autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/cn.liaochuan.lanyue.resident.desktop"_s;
}

void Resident::setAutostart(bool on)
{
    const QString path = autostartPath();
    bool done;
    if (on) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile entry(path);
        const QByteArray text =
            u"[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3 --resident\n"
            "Icon=cn.liaochuan.lanyue\nTerminal=false\n"_s
                .arg(fromUtf8(design::residentName), fromUtf8(design::residentDescription),
                     QCoreApplication::applicationFilePath())
                .toUtf8();
        done =
            entry.open(QIODevice::WriteOnly | QIODevice::Truncate) && entry.write(text) == text.size() && entry.flush();
        entry.close();
        done = done && entry.error() == QFileDevice::NoError;
    } else {
        done = !QFile::exists(path) || QFile::remove(path);
    }
    // The check box shows what is on disk.
    if (!done) {
        const QSignalBlocker blocked(m_autostart);
        m_autostart->setChecked(QFile::exists(path));
    }
}

void Resident::translate(const design::Control &button)
{
    const QString caption = fromUtf8(button.caption);
    const QPoint pointer = QCursor::pos();
    X11Desktop::Text selection = m_x11->text(m_x11->primary(), 500ms);
    QString message;
    switch (selection.answer) {
    case X11Desktop::Answer::none: message = fromUtf8(design::noSelection); break;
    case X11Desktop::Answer::noAnswer: message = fromUtf8(design::selectionNoAnswer); break;
    case X11Desktop::Answer::notText: message = fromUtf8(design::selectionNotText); break;
    case X11Desktop::Answer::ok: message = translated(button, selection.text); break;
    }
    m_x11->ungrab(copyKey);
    m_x11->ungrab(replaceKey);
    m_x11->grab(escapeKey, X11Desktop::escape, X11Desktop::none);
    if (!message.isEmpty()) {
        m_translation.clear();
        m_panel.showMessage(caption, message, pointer);
        return;
    }
    m_translation = selection.text;
    m_panel.showTranslation(caption, m_translation, true, pointer);
    m_x11->grab(copyKey, copyRow().accessKey, X11Desktop::alt);
    m_x11->grab(replaceKey, design::replaceKey, X11Desktop::alt);
}

void Resident::panelClosed()
{
    for (int key : {escapeKey, copyKey, replaceKey})
        m_x11->ungrab(key);
}

void Resident::copy()
{
    if (m_translation.isEmpty())
        return;
    const bool held = m_x11->hold(m_x11->clipboard(), m_x11->textForms(m_translation));
    m_panel.setStatus(fromUtf8(held ? design::panelCopied : design::clipboardBusy));
}

// The translation goes onto the clipboard, Ctrl+V pastes it into the program
// in front, and once that program has read it, the clipboard gets back every
// form it held before.
void Resident::replace()
{
    if (m_translation.isEmpty() || m_saved)
        return;
    std::optional<X11Desktop::Contents> saved = m_x11->contents(m_x11->clipboard(), 500ms);
    if (!saved || !m_x11->hold(m_x11->clipboard(), m_x11->textForms(m_translation))) {
        m_panel.setStatus(fromUtf8(design::clipboardBusy));
        return;
    }
    m_saved = std::move(saved);
    m_panel.hide();
    auto putBack = [this] {
        if (m_saved)
            m_x11->hold(m_x11->clipboard(), std::move(*m_saved));
        m_saved.reset();
    };
    // A program may ask for a second form of the text in the same paste
    // (UTF-8 by another name, say): the clipboard is put back a moment after
    // the first.
    connect(
        m_x11, &X11Desktop::read, this, [this, putBack] { QTimer::singleShot(300ms, this, putBack); },
        Qt::SingleShotConnection);
    // A program that never reads it (nothing editable in front) does not
    // keep the user's clipboard.
    QTimer::singleShot(2s, this, putBack);
    m_x11->pasteAfterModifiersUp(1s);
}

void showPanelOnClipboard(const design::Control &button)
{
    auto *panel = new SelectionPanel(true);
    QObject::connect(panel, &SelectionPanel::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const QString caption = fromUtf8(button.caption);
    auto translation = std::make_shared<QString>();
    QObject::connect(panel, &SelectionPanel::copyPressed, panel, [panel, translation] {
        QGuiApplication::clipboard()->setText(*translation);
        panel->setStatus(fromUtf8(design::panelCopied));
    });
    // A Wayland compositor offers the clipboard only to the window in front:
    // the panel shows first, then reads it.
    const QPoint pointer = QCursor::pos();
    panel->showMessage(caption, QString(), pointer);
    auto *poll = new QTimer(panel);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, panel, [panel, poll, started, translation, caption, pointer, &button] {
        const QMimeData *held = QGuiApplication::clipboard()->mimeData();
        const bool waited = started->elapsed() > 500;
        if (held && held->hasText() && !held->text().isEmpty()) {
            poll->stop();
            QString text = held->text();
            const QString message = translated(button, text);
            if (message.isEmpty()) {
                *translation = text;
                panel->showTranslation(caption, text, false, pointer);
            } else {
                panel->showMessage(caption, message, pointer);
            }
        } else if (waited) {
            poll->stop();
            const bool other = held && !held->hasText() && !held->formats().isEmpty();
            panel->showMessage(caption, fromUtf8(other ? design::selectionNotText : design::clipboardEmpty), pointer);
        }
    });
    poll->start(20);
}

} // namespace lanyue
