#pragma once

class QWindow;

namespace platform {

// Tells the desktop's window manager what the frame of a fixed-size dialog
// offers: moving it always, closing it only when `closable`, never
// minimising, maximising or resizing it. Window managers go by these
// functions, not by which buttons were asked for, so without them a box that
// cannot be closed still shows a working close button. Call it once the
// window exists and each time its frame buttons change; where the display is
// not an X server (offscreen, Wayland) it does nothing.
void OfferFrameFunctions(QWindow* window, bool closable);

}  // namespace platform
