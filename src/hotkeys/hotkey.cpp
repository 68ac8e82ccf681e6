/*
 * Writes hotkeys and their ids as text, with the modifiers first and the key name last, joined by
 * a plus sign.
 */
#include "hotkeys/hotkey.h"

namespace talvero::hotkeys {

std::string hotkey_display(const Hotkey& hotkey) {
  if (hotkey.modifiers == 0 && !hotkey.key) return "(none)";
  if (hotkey.modifiers == 0) return std::string(key_name(*hotkey.key));
  std::string text = modifiers_display(hotkey.modifiers);
  if (hotkey.key) {
    text += '+';
    text += key_name(*hotkey.key);
  }
  return text;
}

std::string hotkey_id_debug(HotkeyId id) { return "HotkeyId(" + std::to_string(id) + ")"; }

}  // namespace talvero::hotkeys
