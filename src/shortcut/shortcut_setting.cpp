/*
 * Turns the free-form shortcut text into a set of canonical key names and turns such a set into
 * the text that the hotkey parser reads. Parsing splits at the plus signs and maps each piece
 * through the synonym table or the letter, digit and function key rules. Writing goes through the
 * special key table first, so the order typed by the user and any duplicates have no influence on
 * the result.
 */
#include "shortcut/shortcut_setting.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "util/unicode.h"

namespace talvero::shortcut {

namespace {

struct SpecialKey {
  std::string_view name;         // canonical name in the setting
  std::string_view hotkey_word;  // its word in the hotkey text
};

// In the order the hotkey text lists them.
constexpr std::array<SpecialKey, 8> kSpecialKeys = {{
    {"Control", "ctrl"},
    {"Alt", "option"},
    {"Shift", "shift"},
    {"Meta", "command"},
    {"Fn", "fn"},
    {"Space", "space"},
    {"Tab", "tab"},
    {"CapsLock", "capslock"},
}};

struct Synonym {
  std::string_view word;
  std::string_view name;
};

// Words are matched whole and in lower case, so new entries must be lower case too. The entry with
// an inner space can match because trimming touches only the ends of a piece.
constexpr std::array<Synonym, 15> kSynonyms = {{
    {"fn", "Fn"},
    {"alt", "Alt"},
    {"option", "Alt"},
    {"cmd", "Meta"},
    {"meta", "Meta"},
    {"super", "Meta"},
    {"command", "Meta"},
    {"ctrl", "Control"},
    {"control", "Control"},
    {"commandorcontrol", "Control"},
    {"shift", "Shift"},
    {"space", "Space"},
    {"tab", "Tab"},
    {"capslock", "CapsLock"},
    {"caps lock", "CapsLock"},
}};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (is_ascii_lower(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The canonical name of a trimmed, lower-cased piece; none to drop it.
std::optional<std::string> canonical_name(const std::string& piece) {
  // A lone "f" is taken here as the letter F; the function key rule below needs at least one digit
  // after it, as in "f5", which becomes "F5".
  if (piece.size() == 1 && (is_ascii_lower(piece[0]) || is_ascii_digit(piece[0]))) return ascii_upper(piece);
  for (const Synonym& synonym : kSynonyms) {
    if (synonym.word == piece) return std::string(synonym.name);
  }
  bool function_key = piece.size() > 1 && piece[0] == 'f' &&
                      std::all_of(piece.begin() + 1, piece.end(), is_ascii_digit);
  if (function_key) return ascii_upper(piece);
  return std::nullopt;
}

}  // namespace

ShortcutSetting parse_shortcut_setting(const store::ShortcutSettings& settings) {
  ShortcutSetting setting;
  setting.push_to_talk = settings.push_to_talk_enabled;
  std::string_view rest = settings.shortcut;
  while (true) {
    std::size_t plus = rest.find('+');
    // Without a further plus sign the position is npos and substr takes all that remains. An empty
    // piece, as between the signs of "a++b", has no canonical name and is dropped.
    std::string piece = util::to_lower_full(util::trim_white_space(rest.substr(0, plus)));
    if (auto name = canonical_name(piece)) setting.keys.insert(std::move(*name));
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return setting;
}

ShortcutSetting read_shortcut_setting(store::StoreCells& store) {
  return parse_shortcut_setting(store::read_shortcut_settings(store));
}

std::string shortcut_to_hotkey_text(const ShortcutSetting& setting) {
  std::string text;
  auto append = [&text](std::string_view word) {
    if (!text.empty()) text += '+';
    text += word;
  };
  // The keys {"K", "Meta", "Shift"} give "shift", then "command", and the second loop adds "K":
  // "shift+command+K".
  for (const SpecialKey& special : kSpecialKeys) {
    if (setting.keys.contains(std::string(special.name))) append(special.hotkey_word);
  }
  // A std::set of texts is already in ascending byte order.
  for (const std::string& name : setting.keys) {
    // Names already written by the first loop are left out here. Byte order puts "F10" before
    // "F2".
    bool special = std::any_of(kSpecialKeys.begin(), kSpecialKeys.end(),
                               [&name](const SpecialKey& key) { return key.name == name; });
    if (!special) append(name);
  }
  return text;
}

}  // namespace talvero::shortcut
