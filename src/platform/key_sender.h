#pragma once
// Posting key events to the focused application (the paste and copy
// shortcuts). An input-simulation instance is opened per shortcut; opening
// fails when keys cannot be posted here.

#include <memory>
#include <string_view>

#include "util/result.h"

namespace talvero::platform {

inline constexpr std::string_view kNoInputPermissionText =
    "the application does not have the permission to simulate input";

// The keys the shortcuts use: the shortcut modifier (Control on Linux) and
// the letters by their position on the ANSI layout.
enum class ShortcutKey { Modifier, V, C };

class KeyEvents {
 public:
  virtual ~KeyEvents() = default;
  virtual util::Status press(ShortcutKey key) = 0;
  virtual util::Status release(ShortcutKey key) = 0;
  // Press then release.
  virtual util::Status click(ShortcutKey key) = 0;
};

class KeySender {
 public:
  virtual ~KeySender() = default;
  // One input-simulation instance; fails with kNoInputPermissionText (or the
  // layer's own text) when keys cannot be posted.
  virtual util::Result<std::unique_ptr<KeyEvents>> open() = 0;
};

}  // namespace talvero::platform
