#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <vector>

namespace lanyue {

// Refuses, on X11, a request for the clipboard in a form the program does not
// offer (an image, say): Qt 6.4 answers such a request with success and no
// data, and the asking program pastes nothing instead of trying another form.
// Requests for the text forms go on to Qt.
class RefuseUnofferedForms : public QAbstractNativeEventFilter
{
public:
    explicit RefuseUnofferedForms(xcb_connection_t *connection);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    xcb_connection_t *m_connection;
    std::vector<xcb_atom_t> m_offered; // every form of a copied text, and the protocol's own targets
};

} // namespace lanyue
