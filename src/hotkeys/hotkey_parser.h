#pragma once
// The hotkey text format: modifier words and at most one key name joined with
// "+", matched case-insensitively ("shift+command+K", "fn", "ctrl+space").

#include <string_view>

#include "hotkeys/hotkey.h"
#include "hotkeys/hotkey_error.h"

namespace talvero::hotkeys {

// Pieces are trimmed and empty ones skipped, so a plus key cannot be named.
// Fails with the empty-hotkey error when nothing is named, "Multiple keys
// specified: already have a key, found '{piece}'" on a second key (decided
// before that piece is looked up), or "Unknown key: {piece}".
HotkeyResult<Hotkey> parse_hotkey(std::string_view text);

}  // namespace talvero::hotkeys
