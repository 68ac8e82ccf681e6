#pragma once
// Turns raw key and button changes (evdev codes, X button numbers) into
// macOS-model key events. The modifier flags come from the keys this
// translator saw held, never from the server's modifier state: Right Control
// plays the Fn key and gives the Fn flag, so the Control flag comes from Left
// Control alone (the server reports Control while Right Control is down).

#include <bitset>
#include <functional>
#include <optional>
#include <vector>

#include "platform/key_source.h"

namespace talvero::platform::linux_x11 {

class RawKeyTranslator {
 public:
  // `caps_lock_on`: the Caps Lock state when watching begins.
  explicit RawKeyTranslator(bool caps_lock_on = false) : caps_lock_on_(caps_lock_on) {}

  // `repeat`: the server marked the press as an automatic repeat. None when
  // the change says nothing new (a repeated modifier, a modifier released
  // that was never seen pressed, a Caps Lock release).
  std::optional<KeyEvent> key(unsigned evdev_code, bool pressed, bool repeat);
  // X button numbers: 1 left, 2 middle, 3 right, 8 and 9 the side buttons;
  // the wheel (4 to 7) and other buttons give none.
  std::optional<KeyEvent> button(unsigned x_button, bool pressed) const;

  std::uint64_t flags() const;

  bool held(unsigned evdev_code) const { return evdev_code < held_.size() && held_.test(evdev_code); }
  bool holds_any() const { return held_.any(); }
  // The releases of the held keys for which `released` answers true, as if
  // their raw releases had come (a release the server never reported here).
  std::vector<KeyEvent> release_lost(const std::function<bool(unsigned evdev_code)>& released);
  // The release of a modifier key believed held that is pressed again (not
  // as a repeat): modifiers do not repeat, so its release was lost. None for
  // any other press. The server's key state cannot tell this case: the key
  // is down again by the time the press is read.
  std::optional<KeyEvent> release_lost_before_press(unsigned evdev_code, bool repeat);

 private:

  std::bitset<768> held_;
  bool caps_lock_on_;
};

}  // namespace talvero::platform::linux_x11
