// What an X window manager is told about a message box's frame: a box that
// cannot be closed offers no close function, and no box offers minimising,
// maximising or resizing. Run on an X server (xvfb-run).

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "htmlbox/message_call.h"
#include "htmlbox/vela_message_box.h"

namespace {

// Bits of the first word of _MOTIF_WM_HINTS; only bit 0 is read, and it says the second word, the
// functions, is given at all.
constexpr uint32_t kFunctionsGiven = 1u << 0;
// Bits of the functions word. When kAll is set the listed bits are taken away rather than offered,
// so the tests demand it clear and read the word as a plain list of what the frame offers.
constexpr uint32_t kAll = 1u << 0, kResize = 1u << 1, kMove = 1u << 2, kMinimize = 1u << 3,
                   kMaximize = 1u << 4, kClose = 1u << 5;

// The _MOTIF_WM_HINTS property of a window: flags, functions, decorations, ...
std::vector<uint32_t> MotifHints(QWindow* window) {
    // There is no X connection outside the xcb platform; the empty result then fails the size
    // checks.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return {};
    xcb_connection_t* c = x11->connection();
    const char* name = "_MOTIF_WM_HINTS";
    // Passing 1 as only_if_exists leaves the atom uncreated when no window has ever used it.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom) return {};
    // Reads from offset 0 up to 5 32-bit items: flags, functions, decorations, input mode and
    // status.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                                atom->atom, XCB_ATOM_ANY, 0, 5),
                               nullptr);
    // Both replies are allocated by xcb and must be freed by the caller; freeing a null reply does
    // nothing.
    std::free(atom);
    std::vector<uint32_t> hints;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so 20 bytes of format 32 give 5 items.
        hints.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return hints;
}

// One message-box style and whether its frame should offer a close function.
struct Case {
    int style;
    bool closable;
};

TEST(FrameFunctions, TheWindowManagerIsToldWhatTheFrameOffers) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    // OK box: Escape closes it, so the frame may too. Yes/No: no way out but
    // the buttons. Abort/Retry/Ignore likewise.
    for (const Case& c : {Case{64, true}, Case{36, false}, Case{0x12, false}, Case{1, true}}) {
        // Tags each failure with the style of the case that produced it.
        SCOPED_TRACE(c.style);
        QWidget owner;
        CVelaMessageBoxTemplate box(
            HtmlMessageParams(&owner, "Do you really want to exit?", "Pelmark", c.style));
        // Showing the box and handling its events maps the native window and sets its hints before
        // they are read.
        box.show();
        QApplication::processEvents();
        const std::vector<uint32_t> hints = MotifHints(box.windowHandle());
        ASSERT_EQ(hints.size(), 5u);
        EXPECT_TRUE(hints[0] & kFunctionsGiven) << "functions left to the window manager";
        const uint32_t functions = hints[1];
        EXPECT_FALSE(functions & (kAll | kResize | kMinimize | kMaximize)) << functions;
        EXPECT_TRUE(functions & kMove);
        EXPECT_EQ(bool(functions & kClose), c.closable) << functions;
    }
}

// The same box, but with its buttons held back for a while: close appears only once they are
// allowed.
TEST(FrameFunctions, CloseIsOfferedOnceTheDisableTimeIsOver) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    QWidget owner;
    VelaMessageBoxParams params = HtmlMessageParams(&owner, "Please wait.", "Pelmark", 64);
    params.disableTime = 1;
    params.countdownInTitle = 1;
    CVelaMessageBoxTemplate box(params);
    box.show();
    QApplication::processEvents();
    std::vector<uint32_t> hints = MotifHints(box.windowHandle());
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_FALSE(hints[1] & kClose) << "not while the buttons wait";
    QElapsedTimer waited;
    waited.start();
    // Re-reads the property every 50 ms of event handling, for at most 5 s; at() throws rather
    // than reading past the end if the property shrinks.
    while (waited.elapsed() < 5000 && !(MotifHints(box.windowHandle()).at(1) & kClose))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    hints = MotifHints(box.windowHandle());
    EXPECT_TRUE(hints[1] & kClose) << "after " << waited.elapsed() << " ms";
    EXPECT_FALSE(hints[1] & (kAll | kMinimize | kMaximize));
}

}  // namespace

int main(int argc, char** argv) {
    // The QApplication has to exist before any test builds a widget, and it takes Qt's own options
    // out of argv before gtest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
