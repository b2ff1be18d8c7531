#include "x11clipboard.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lanyue {

RefuseUnofferedForms::RefuseUnofferedForms(xcb_connection_t *connection)
    : m_connection(connection)
{
    // What Qt's X11 clipboard lists for a plain text, the name the program
    // adds, and the targets of the selection protocol itself.
    static constexpr const char *names[] = {
        "text/plain",  "text/plain;charset=utf-8", "UTF8_STRING", "STRING", "TEXT", "TARGETS", "MULTIPLE", "TIMESTAMP",
        "SAVE_TARGETS"};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name));
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            m_offered.push_back(reply->atom);
            std::free(reply);
        }
    }
}

bool RefuseUnofferedForms::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
    if (std::ranges::find(m_offered, request->target) != m_offered.end())
        return false;
    // The refusal of the selection protocol: a notification with no property.
    xcb_selection_notify_event_t refusal = {};
    refusal.response_type = XCB_SELECTION_NOTIFY;
    refusal.time = request->time;
    refusal.requestor = request->requestor;
    refusal.selection = request->selection;
    refusal.target = request->target;
    refusal.property = XCB_NONE;
    char padded[32] = {}; // xcb_send_event sends 32 bytes
    std::memcpy(padded, &refusal, sizeof refusal);
    xcb_send_event(m_connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT, padded);
    xcb_flush(m_connection);
    return true;
}

} // namespace lanyue
