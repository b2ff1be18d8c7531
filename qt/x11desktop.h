#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace lanyue {

// What the resident window asks of an X11 desktop, on a connection of its
// own beside Qt's: keys grabbed on the root window, the selections read and
// held in every form, and keys pressed into the program in front (XTest).
class X11Desktop : public QObject
{
    Q_OBJECT

public:
    // One form of a selection's contents: its target, and the property's
    // type, format and bytes as the owner gave them.
    struct Form
    {
        xcb_atom_t target, type;
        uint8_t format;
        QByteArray data;
    };
    using Contents = std::vector<Form>;

    enum class Answer { ok, none, noAnswer, notText };
    struct Text
    {
        Answer answer;
        QString text;
    };

    // Null where there is no X server to connect to.
    static X11Desktop *connect(QObject *parent);
    ~X11Desktop() override;

    xcb_atom_t primary() const { return XCB_ATOM_PRIMARY; }
    xcb_atom_t clipboard() const { return m_clipboard; }

    // Grabs Ctrl+Alt+letter (with any Lock or NumLock state) on the root
    // window; false where another program holds the key. keyPressed(id) then
    // reports it.
    bool grab(int id, char letter, uint16_t modifiers);
    void ungrab(int id);
    static constexpr uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, alt = XCB_MOD_MASK_1, none = 0;
    static constexpr char escape = 27;

    // The selection's text: none where no program holds it or it is empty,
    // notText where it holds only other forms, noAnswer where its owner does
    // not answer within the time.
    Text text(xcb_atom_t selection, std::chrono::milliseconds wait);
    // Every form the selection holds, to put back later; nullopt where its
    // owner does not answer, an empty list where nobody holds it.
    std::optional<Contents> contents(xcb_atom_t selection, std::chrono::milliseconds wait);
    Contents textForms(const QString &text);
    // Holds the selection with these forms (none: the selection is left to
    // nobody) until another program takes it; false where the server did
    // not give it.
    bool hold(xcb_atom_t selection, Contents contents);

    // Waits until the user's modifier keys are up (at most the time given),
    // then presses Ctrl+V into the program in front.
    void pasteAfterModifiersUp(std::chrono::milliseconds wait);

signals:
    void keyPressed(int id);
    // A program read a form of a held selection (not merely its list of forms).
    void read(xcb_atom_t selection);

private:
    explicit X11Desktop(xcb_connection_t *connection, int screen, QObject *parent);
    xcb_atom_t atom(const char *name);
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym);
    // The next event the test accepts, answering requests for held
    // selections meanwhile; null at the deadline.
    template <typename Accept>
    xcb_generic_event_t *waitFor(std::chrono::steady_clock::time_point deadline, Accept accept);
    std::optional<Form> convert(xcb_atom_t selection, xcb_atom_t target,
                                std::chrono::steady_clock::time_point deadline);
    void handle(xcb_generic_event_t *event);
    void answer(const xcb_selection_request_event_t &request);
    void drain();

    xcb_connection_t *m_connection;
    xcb_window_t m_root, m_window;
    xcb_atom_t m_clipboard, m_targets, m_incr, m_utf8, m_utf8Mime, m_textMime, m_property;
    QSocketNotifier *m_notifier;
    struct Held
    {
        xcb_atom_t selection;
        Contents contents;
    };
    std::vector<Held> m_held;
    struct Grab
    {
        int id;
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    std::vector<Grab> m_grabs;
    // Events that came while waiting for another, handled once the wait is over.
    std::deque<xcb_generic_event_t *> m_pending;
};

} // namespace lanyue
