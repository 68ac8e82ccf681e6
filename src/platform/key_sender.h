#pragma once
// Posting key events to the focused application (the paste and copy
// shortcuts). The sender first tells how the focused window pastes and
// copies; a shortcut is then posted through an input-simulation instance,
// whose opening fails when keys cannot be posted here.

#include <memory>
#include <span>
#include <string_view>

#include "util/result.h"

namespace talvero::platform {

inline constexpr std::string_view kNoInputPermissionText =
    "the application does not have the permission to simulate input";

// The keys the shortcuts use: the shortcut modifier (Control on Linux),
// Shift, Insert and the letters by their position on the ANSI layout.
enum class ShortcutKey { Modifier, Shift, V, C, Insert };

// How the focused window takes a paste and gives a copy.
enum class PasteStyle {
  Standard,          // Control+V, Control+C
  Terminal,          // Control+Shift+V, Control+Shift+C (Control+C would interrupt its program)
  PrimarySelection,  // Shift+Insert pastes the primary selection; a selection is read from it, no key copies
};

// What became of each part of a posted chord.
struct ChordOutcome {
  util::Status press;    // the held keys going down
  util::Status key;      // the key's click
  util::Status release;  // the held keys coming up
};

class KeyEvents {
 public:
  virtual ~KeyEvents() = default;
  // Presses `held` in order, clicks `key`, then releases `held` in reverse
  // order. When a press is refused the rest is not posted (where the layer
  // can tell in time); the releases are posted whatever the click gave.
  virtual ChordOutcome post_chord(std::span<const ShortcutKey> held, ShortcutKey key) = 0;
};

class KeySender {
 public:
  virtual ~KeySender() = default;
  // How the window with the keyboard focus pastes; Standard when that
  // cannot be told.
  virtual PasteStyle focused_style() = 0;
  // One input-simulation instance; fails with kNoInputPermissionText (or the
  // layer's own text) when keys cannot be posted. Keep it no longer than the
  // shortcut: it may hold the sender for itself.
  virtual util::Result<std::unique_ptr<KeyEvents>> open() = 0;
};

}  // namespace talvero::platform
