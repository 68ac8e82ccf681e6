#pragma once
// What the shortcut manager needs of the hotkey layer: register and
// unregister a hotkey, and take its press and release events without
// waiting. The hotkey layer's manager is adapted to it; tests use a fake.

#include <optional>

#include "hotkeys/hotkey.h"
#include "util/result.h"

namespace talvero::shortcut {

class HotkeyRegistry {
 public:
  struct Event {
    hotkeys::HotkeyId id;
    bool pressed;  // false for a release
  };

  virtual ~HotkeyRegistry() = default;

  // Errors are the hotkey layer's error texts (`hotkey_error_display`).
  virtual util::Result<hotkeys::HotkeyId> register_hotkey(const hotkeys::Hotkey& hotkey) = 0;
  virtual util::Status unregister_hotkey(hotkeys::HotkeyId id) = 0;
  // The next event, or none when nothing is waiting.
  virtual std::optional<Event> try_recv_hotkey_event() = 0;
};

}  // namespace talvero::shortcut
