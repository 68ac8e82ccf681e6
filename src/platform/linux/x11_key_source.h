#pragma once
// The session's keys on X11: XInput2 raw key and button events of all master
// devices on the root window, read by a listen-only connection of the tap's
// own, translated into macOS-model events (evdev code = X keycode − 8, then
// the positional table). Combinations to keep from the application are
// grabbed with XGrabKey on a second connection: on the listening one, the
// grabbed key's raw release is lost while another window has the focus. A
// grab that another client holds is refused (BadAccess); the combination is
// then still reported, only not kept from the application.

#include "platform/key_source.h"

namespace talvero::platform::linux_x11 {

class X11KeySource final : public KeySource {
 public:
  util::Result<std::unique_ptr<KeyTap>> open_tap() override;
};

}  // namespace talvero::platform::linux_x11
