#pragma once
// The X11 tap on connections the caller opened: the listening one and the
// one that grabs. X11KeySource opens both itself; tests keep the listening
// connection at hand to make the server drop one of its raw events.

#include <memory>

// Before Xlib, whose Status macro clashes with util::Status.
#include "platform/key_source.h"
#include "platform/linux/held_grab.h"
#include "platform/linux/keeping_pause.h"
#include "platform/linux/x_display.h"

namespace talvero::platform::linux_x11 {

// `held`: shared with the key sender; none for a tap of its own. `pause`:
// the source's pause of keeping; none for a tap that is never paused.
util::Result<std::unique_ptr<KeyTap>> open_x11_tap(DisplayPtr listen, DisplayPtr grab,
                                                   std::shared_ptr<HeldGrab> held = nullptr,
                                                   std::shared_ptr<KeepingPause> pause = nullptr);

}  // namespace talvero::platform::linux_x11
