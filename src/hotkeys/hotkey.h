#pragma once
// A hotkey: a set of modifier keys, each with its side, and at most one
// ordinary key; and the id the hotkey layer registers it under.

#include <cstdint>
#include <optional>
#include <string>

#include "hotkeys/key_tables.h"
#include "hotkeys/modifiers.h"

namespace talvero::hotkeys {

struct Hotkey {
  ModifierSet modifiers = 0;
  std::optional<Key> key;  // none for a modifier-only hotkey such as Fn alone

  bool operator==(const Hotkey&) const = default;
};

// Handed out from 0 upwards by the hotkey layer; never reused.
using HotkeyId = std::uint32_t;

// "(none)", the key name alone, the modifiers alone, or "Shift+Cmd+K".
std::string hotkey_display(const Hotkey& hotkey);

// "HotkeyId(0)".
std::string hotkey_id_debug(HotkeyId id);

}  // namespace talvero::hotkeys
