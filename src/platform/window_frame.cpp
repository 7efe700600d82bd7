/*
 * Marks a Qt window's X11 frame through the Motif hints property. OfferFrameFunctions takes the
 * XCB connection from Qt's X11 native interface and interns _MOTIF_WM_HINTS with Atom. It then
 * writes the five 32-bit hint words as that property on the window's id and flushes, so the
 * request goes out without waiting for the event loop.
 */
#include "platform/window_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The Motif window manager hints, as X window managers read them.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kFunctionClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorTitle = 1u << 3;
constexpr uint32_t kDecorMenu = 1u << 4;

// Interns with only-if-exists off, so the server creates the atom if it has none yet; an error
// gives no reply, returned as XCB_ATOM_NONE. XCB allocates the reply with malloc, hence free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

void OfferFrameFunctions(QWindow* window, bool closable) {
    if (!window || !qGuiApp) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t hintsAtom = Atom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) return;
    // flags, functions, decorations, input mode, status
    const uint32_t hints[5] = {kHintsFunctions | kHintsDecorations,
                               kFunctionMove | (closable ? kFunctionClose : 0u),
                               kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    // Replace mode overwrites any earlier hints, so a later call with closable false takes close
    // away again.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), hintsAtom, hintsAtom, 32, 5,
                        hints);
    xcb_flush(connection);
}

}  // namespace platform
