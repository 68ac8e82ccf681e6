#pragma once
// The session's keys on X11: XInput2 raw key and button events of all master
// devices on the root window, read by a listen-only connection of the tap's
// own, translated into macOS-model events (evdev code = X keycode − 8, then
// the positional table). Combinations to keep from the application are
// grabbed on a second connection (X11KeyGrabs); each grabbed press is kept or
// replayed by the handler's answer to its raw event. The tap sleeps in `poll`
// on both connections and a wake-up descriptor. A kept press's grab is
// shared with the key sender through HeldGrab. While the source's keeping
// is paused, its taps hold no grab at all.

#include <memory>
#include <utility>

#include "platform/key_source.h"
#include "platform/linux/held_grab.h"
#include "platform/linux/keeping_pause.h"

namespace talvero::platform::linux_x11 {

class X11KeySource final : public KeySource {
 public:
  // `held`: the same one as the key sender's; none when keys are not posted.
  explicit X11KeySource(std::shared_ptr<HeldGrab> held = nullptr) : held_(std::move(held)) {}
  util::Result<std::unique_ptr<KeyTap>> open_tap() override;
  void pause_keeping(bool paused) override { pause_->set(paused); }

 private:
  std::shared_ptr<HeldGrab> held_;
  std::shared_ptr<KeepingPause> pause_ = std::make_shared<KeepingPause>();
};

}  // namespace talvero::platform::linux_x11
