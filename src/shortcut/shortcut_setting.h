#pragma once
// The shortcut as the settings keep it ("Cmd + Shift + k", "Fn") turned into
// a set of canonical key names, and that set into the hotkey text the hotkey
// layer parses ("shift+command+K").

#include <set>
#include <string>

#include "store/setting_values.h"
#include "store/store_cells.h"

namespace talvero::shortcut {

struct ShortcutSetting {
  // "Fn", "Alt", "Meta", "Control", "Shift", "Space", "Tab", "CapsLock",
  // "A"-"Z", "0"-"9", and "F" followed by digits (no range check).
  std::set<std::string> keys;
  bool push_to_talk = true;

  bool operator==(const ShortcutSetting&) const = default;
};

// The text is split at "+"; each piece is trimmed and lower-cased, then kept
// as its canonical name or dropped without a message.
ShortcutSetting parse_shortcut_setting(const store::ShortcutSettings& settings);

// Reads only the two settings under the store lock: cheap enough for a pass
// every 10 ms.
ShortcutSetting read_shortcut_setting(store::StoreCells& store);

// The special keys in the order ctrl, option, shift, command, fn, space, tab,
// capslock, then the other names in byte order, joined with "+". Empty for an
// empty set.
std::string shortcut_to_hotkey_text(const ShortcutSetting& setting);

}  // namespace talvero::shortcut
