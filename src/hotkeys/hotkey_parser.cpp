/*
 * Splits the text at plus signs and sorts each piece into modifier bits or the single key,
 * stopping at the first piece it cannot place.
 */
#include "hotkeys/hotkey_parser.h"

#include <string>

#include "util/unicode.h"

namespace talvero::hotkeys {

HotkeyResult<Hotkey> parse_hotkey(std::string_view text) {
  const std::string trimmed = util::trim_white_space(text);
  if (trimmed.empty()) return empty_hotkey();

  Hotkey hotkey;
  std::string_view rest = trimmed;
  while (true) {
    std::size_t plus = rest.find('+');
    std::string piece = util::trim_white_space(rest.substr(0, plus));
    if (!piece.empty()) {
      std::string lower = util::to_lower_full(piece);
      // Modifiers are tried first, so they may also follow the key: "k+shift" equals "shift+k".
      if (auto bits = modifier_word_bits(lower)) {
        hotkey.modifiers |= *bits;
      } else if (hotkey.key) {
        return invalid_hotkey_format("Multiple keys specified: already have a key, found '" + piece + "'");
      } else if (auto key = key_from_word(lower)) {
        hotkey.key = *key;
      } else {
        return unknown_key(piece);
      }
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }

  // Text such as "+" survives the first check yet names nothing.
  if (hotkey.modifiers == 0 && !hotkey.key) return empty_hotkey();
  return hotkey;
}

}  // namespace talvero::hotkeys
