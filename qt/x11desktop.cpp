#include "x11desktop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace lanyue {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Lock and NumLock (Mod2 on every common keyboard map) change no key's
// meaning for a grab, so each key is grabbed in all four of their states.
constexpr uint16_t lockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t userModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

constexpr xcb_keysym_t keysymEscape = 0xff1b, keysymControl = 0xffe3, keysymV = 'v';

} // namespace

X11Desktop *X11Desktop::connect(QObject *parent)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return new X11Desktop(connection, screen, parent);
}

X11Desktop::X11Desktop(xcb_connection_t *connection, int screen, QObject *parent)
    : QObject(parent),
      m_connection(connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screen; ++skipped)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // An unmapped window of its own: the selections are held and read through it.
    m_window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    m_clipboard = atom("CLIPBOARD");
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    m_utf8 = atom("UTF8_STRING");
    m_utf8Mime = atom("text/plain;charset=utf-8");
    m_textMime = atom("TEXT");
    m_property = atom("LANYUE_SELECTION");
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &X11Desktop::drain);
    xcb_flush(connection);
}

X11Desktop::~X11Desktop()
{
    for (xcb_generic_event_t *event : m_pending)
        std::free(event);
    xcb_disconnect(m_connection);
}

xcb_atom_t X11Desktop::atom(const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_keycode_t X11Desktop::keycodeOf(xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key)
        for (int column = 0; column < std::min(perKey, 2); ++column)
            if (keysyms[key * perKey + column] == keysym)
                return xcb_keycode_t(setup->min_keycode + key);
    return 0;
}

bool X11Desktop::grab(int id, char letter, uint16_t modifiers)
{
    const xcb_keycode_t keycode = keycodeOf(letter == escape ? keysymEscape : xcb_keysym_t(letter | 0x20));
    if (!keycode)
        return false;
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t lock : lockStates)
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool taken = true;
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            taken = false; // BadAccess: another program grabbed it first
            std::free(error);
        }
    m_grabs.push_back({id, keycode, modifiers});
    if (!taken)
        ungrab(id);
    return taken;
}

void X11Desktop::ungrab(int id)
{
    std::erase_if(m_grabs, [&](const Grab &grab) {
        if (grab.id != id)
            return false;
        for (uint16_t lock : lockStates)
            xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | lock);
        return true;
    });
    xcb_flush(m_connection);
}

template <typename Accept> xcb_generic_event_t *X11Desktop::waitFor(Clock::time_point deadline, Accept accept)
{
    xcb_flush(m_connection);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if (accept(event))
                return event;
            const uint8_t type = event->response_type & ~0x80;
            if (type == XCB_SELECTION_REQUEST) {
                // Another program pasting what is held meanwhile.
                answer(*reinterpret_cast<xcb_selection_request_event_t *>(event));
                std::free(event);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                std::free(event); // of a transfer already over
            } else {
                m_pending.push_back(event);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(m_connection))
            return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&descriptor, 1, int(left));
    }
}

std::optional<X11Desktop::Form> X11Desktop::convert(xcb_atom_t selection, xcb_atom_t target, Clock::time_point deadline)
{
    xcb_convert_selection(m_connection, m_window, selection, target, m_property, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_generic_event_t, FreeDeleter> notified(waitFor(deadline, [&](xcb_generic_event_t *event) {
        const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        return (event->response_type & ~0x80) == XCB_SELECTION_NOTIFY && notify->requestor == m_window
            && notify->selection == selection;
    }));
    if (!notified)
        return std::nullopt;
    Form form{target, XCB_ATOM_NONE, 0, {}};
    if (reinterpret_cast<xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return form; // refused
    auto take = [&] {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        return reply;
    };
    Reply<xcb_get_property_reply_t> reply = take();
    if (!reply)
        return std::nullopt;
    form.type = reply->type;
    form.format = reply->format;
    if (reply->type != m_incr) {
        form.data = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        return form;
    }
    // A large selection comes in parts: each new value of the property is
    // the next part, and an empty one ends it. Deleting the first (done
    // above) asks for them.
    form.type = XCB_ATOM_NONE;
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> changed(waitFor(deadline, [&](xcb_generic_event_t *event) {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            return (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && change->window == m_window
                && change->atom == m_property && change->state == XCB_PROPERTY_NEW_VALUE;
        }));
        if (!changed)
            return std::nullopt;
        Reply<xcb_get_property_reply_t> part = take();
        if (!part)
            return std::nullopt;
        const int length = xcb_get_property_value_length(part.get());
        if (length == 0)
            return form;
        form.type = part->type;
        form.format = part->format;
        form.data.append(static_cast<const char *>(xcb_get_property_value(part.get())), length);
        // Each part gives the owner more time.
        deadline = std::max(deadline, Clock::now() + 500ms);
    }
}

X11Desktop::Text X11Desktop::text(xcb_atom_t selection, std::chrono::milliseconds wait)
{
    const Clock::time_point deadline = Clock::now() + wait;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {Answer::none, {}};
    const std::optional<Form> targets = convert(selection, m_targets, deadline);
    if (!targets)
        return {Answer::noAnswer, {}};
    xcb_atom_t chosen = m_utf8; // also for an owner that does not list its forms
    if (targets->type == XCB_ATOM_ATOM && targets->format == 32) {
        const auto *listed = reinterpret_cast<const xcb_atom_t *>(targets->data.constData());
        const std::vector<xcb_atom_t> offered(listed, listed + targets->data.size() / 4);
        auto offers = [&](xcb_atom_t form) { return std::find(offered.begin(), offered.end(), form) != offered.end(); };
        if (offers(m_utf8))
            chosen = m_utf8;
        else if (offers(m_utf8Mime))
            chosen = m_utf8Mime;
        else if (offers(XCB_ATOM_STRING))
            chosen = XCB_ATOM_STRING;
        else
            return {offered.empty() ? Answer::none : Answer::notText, {}};
    }
    const std::optional<Form> text = convert(selection, chosen, deadline);
    if (!text)
        return {Answer::noAnswer, {}};
    const QString decoded = chosen == XCB_ATOM_STRING ? QString::fromLatin1(text->data) : QString::fromUtf8(text->data);
    return {decoded.isEmpty() ? Answer::none : Answer::ok, decoded};
}

std::optional<X11Desktop::Contents> X11Desktop::contents(xcb_atom_t selection, std::chrono::milliseconds wait)
{
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return Contents{};
    const std::optional<Form> targets = convert(selection, m_targets, Clock::now() + wait);
    if (!targets)
        return std::nullopt;
    if (targets->type != XCB_ATOM_ATOM || targets->format != 32)
        return Contents{};
    // The forms that are the contents, not the protocol's requests.
    const xcb_atom_t requests[] = {
        m_targets,      atom("MULTIPLE"),         atom("TIMESTAMP"),      atom("SAVE_TARGETS"),
        atom("DELETE"), atom("INSERT_SELECTION"), atom("INSERT_PROPERTY")};
    const auto *listed = reinterpret_cast<const xcb_atom_t *>(targets->data.constData());
    Contents contents;
    for (qsizetype i = 0; i < targets->data.size() / 4; ++i) {
        if (std::find(std::begin(requests), std::end(requests), listed[i]) != std::end(requests))
            continue;
        std::optional<Form> form = convert(selection, listed[i], Clock::now() + wait);
        if (!form)
            return std::nullopt;
        if (form->type != XCB_ATOM_NONE)
            contents.push_back(std::move(*form));
    }
    return contents;
}

X11Desktop::Contents X11Desktop::textForms(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return {{m_utf8, m_utf8, 8, utf8}, {m_utf8Mime, m_utf8Mime, 8, utf8}, {m_textMime, m_utf8, 8, utf8}};
}

bool X11Desktop::hold(xcb_atom_t selection, Contents contents)
{
    std::erase_if(m_held, [&](const Held &held) { return held.selection == selection; });
    if (contents.empty()) {
        xcb_set_selection_owner(m_connection, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return true;
    }
    xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    if (!owner || owner->owner != m_window)
        return false;
    m_held.push_back({selection, std::move(contents)});
    return true;
}

void X11Desktop::answer(const xcb_selection_request_event_t &request)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_ATOM_NONE; // refused, unless answered below
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool readForm = false;
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [&](const Held &one) { return one.selection == request.selection; });
    if (held != m_held.end()) {
        if (request.target == m_targets) {
            std::vector<xcb_atom_t> targets{m_targets};
            for (const Form &form : held->contents)
                targets.push_back(form.target);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(targets.size()), targets.data());
            notify.property = property;
        } else {
            const auto form = std::find_if(held->contents.begin(), held->contents.end(),
                                           [&](const Form &one) { return one.target == request.target; });
            // Larger than one request can carry: refused, since parts (INCR)
            // are not offered.
            const qsizetype limit = qsizetype(xcb_get_maximum_request_length(m_connection)) * 4 - 64;
            if (form != held->contents.end() && form->data.size() <= limit) {
                const int unit = std::max(1, form->format / 8);
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, form->type,
                                    form->format, uint32_t(form->data.size() / unit), form->data.constData());
                notify.property = property;
                readForm = true;
            }
        }
    }
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
    if (readForm)
        emit read(request.selection);
}

void X11Desktop::handle(xcb_generic_event_t *event)
{
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS: {
        const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        const uint16_t modifiers = press->state & userModifiers;
        for (const Grab &grab : m_grabs)
            if (grab.keycode == press->detail && grab.modifiers == modifiers) {
                emit keyPressed(grab.id);
                break;
            }
        break;
    }
    case XCB_SELECTION_REQUEST: answer(*reinterpret_cast<xcb_selection_request_event_t *>(event)); break;
    case XCB_SELECTION_CLEAR: {
        const xcb_atom_t selection = reinterpret_cast<xcb_selection_clear_event_t *>(event)->selection;
        std::erase_if(m_held, [&](const Held &held) { return held.selection == selection; });
        break;
    }
    default: break;
    }
}

void X11Desktop::drain()
{
    for (;;) {
        xcb_generic_event_t *event = nullptr;
        if (!m_pending.empty()) {
            event = m_pending.front();
            m_pending.pop_front();
        } else if (!(event = xcb_poll_for_event(m_connection))) {
            break;
        }
        handle(event);
        std::free(event);
    }
}

void X11Desktop::pasteAfterModifiersUp(std::chrono::milliseconds wait)
{
    // Ctrl+V with the user's Alt or Shift still down would be another key.
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
        if (!pointer || !(pointer->mask & userModifiers) || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(10ms);
    }
    const xcb_keycode_t control = keycodeOf(keysymControl), v = keycodeOf(keysymV);
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, v, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, v, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

} // namespace lanyue
