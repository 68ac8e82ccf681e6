#pragma once
// What the hotkey layer passes along: the key tap's raw key events, matched
// by the worker against the registered hotkeys, and the presses and releases
// of those hotkeys handed to the owner.

#include <optional>

#include "hotkeys/hotkey.h"

namespace talvero::hotkeys {

struct RawKeyEvent {
  ModifierSet modifiers = 0;  // the effective modifiers at the time of the event
  std::optional<Key> key;     // none for a modifier key or a key without a name
  bool pressed = false;

  bool operator==(const RawKeyEvent&) const = default;
};

enum class HotkeyState { Pressed, Released };

struct HotkeyEvent {
  HotkeyId id = 0;
  HotkeyState state = HotkeyState::Pressed;

  bool operator==(const HotkeyEvent&) const = default;
};

}  // namespace talvero::hotkeys
