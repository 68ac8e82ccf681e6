#pragma once
// The frontmost application on X11, from the window manager's properties:
// `_NET_ACTIVE_WINDOW` of the root window, then that window's `WM_CLASS`
// class (or the `comm` of its `_NET_WM_PID`) and its `_NET_WM_NAME` (or
// `WM_NAME`). Without a display or a window manager the answer is none.

#include "platform/frontmost_app.h"

namespace talvero::platform::linux_x11 {

class X11FrontmostApp final : public FrontmostAppProvider {
 public:
  std::optional<FrontmostApp> query() override;
};

}  // namespace talvero::platform::linux_x11
