/*
 * Describes each key in one constant table and answers lookups in both directions from it. Going
 * from a key to its name or code indexes the row directly, which works because a compile-time
 * check ties the row order to the enumeration. Going from a word, key code or mouse button to a
 * key scans the rows from the top, and the first match wins. The table never changes at run time,
 * so the lookups need no lock.
 */
#include "hotkeys/key_tables.h"

#include <array>
#include <cstddef>

namespace talvero::hotkeys {

namespace {

// Negative because 0 is a real value in both columns: it is the key code of A and the button
// number of the left mouse button.
constexpr int kNone = -1;

// A row fills the key code or the mouse button, not both. ScrollLock and NumLock have neither, so
// they can be named in a hotkey text but no code or button leads to them.
struct KeyInfo {
  Key key;
  std::string_view name;
  // Lower-case words; unused slots are empty.
  std::array<std::string_view, 4> words;
  int code;          // macOS virtual key code, or kNone
  int mouse_button;  // mouse button number, or kNone
};

// One row per `Key`, in the enumeration's order (checked below), so a key's
// row is found by its value.
constexpr std::array<KeyInfo, kKeyCount> kKeys = {{
    {Key::A, "A", {"a"}, 0x00, kNone},
    {Key::B, "B", {"b"}, 0x0B, kNone},
    {Key::C, "C", {"c"}, 0x08, kNone},
    {Key::D, "D", {"d"}, 0x02, kNone},
    {Key::E, "E", {"e"}, 0x0E, kNone},
    {Key::F, "F", {"f"}, 0x03, kNone},
    {Key::G, "G", {"g"}, 0x05, kNone},
    {Key::H, "H", {"h"}, 0x04, kNone},
    {Key::I, "I", {"i"}, 0x22, kNone},
    {Key::J, "J", {"j"}, 0x26, kNone},
    {Key::K, "K", {"k"}, 0x28, kNone},
    {Key::L, "L", {"l"}, 0x25, kNone},
    {Key::M, "M", {"m"}, 0x2E, kNone},
    {Key::N, "N", {"n"}, 0x2D, kNone},
    {Key::O, "O", {"o"}, 0x1F, kNone},
    {Key::P, "P", {"p"}, 0x23, kNone},
    {Key::Q, "Q", {"q"}, 0x0C, kNone},
    {Key::R, "R", {"r"}, 0x0F, kNone},
    {Key::S, "S", {"s"}, 0x01, kNone},
    {Key::T, "T", {"t"}, 0x11, kNone},
    {Key::U, "U", {"u"}, 0x20, kNone},
    {Key::V, "V", {"v"}, 0x09, kNone},
    {Key::W, "W", {"w"}, 0x0D, kNone},
    {Key::X, "X", {"x"}, 0x07, kNone},
    {Key::Y, "Y", {"y"}, 0x10, kNone},
    {Key::Z, "Z", {"z"}, 0x06, kNone},
    {Key::Digit0, "0", {"0", "num0"}, 0x1D, kNone},
    {Key::Digit1, "1", {"1", "num1"}, 0x12, kNone},
    {Key::Digit2, "2", {"2", "num2"}, 0x13, kNone},
    {Key::Digit3, "3", {"3", "num3"}, 0x14, kNone},
    {Key::Digit4, "4", {"4", "num4"}, 0x15, kNone},
    {Key::Digit5, "5", {"5", "num5"}, 0x17, kNone},
    {Key::Digit6, "6", {"6", "num6"}, 0x16, kNone},
    {Key::Digit7, "7", {"7", "num7"}, 0x1A, kNone},
    {Key::Digit8, "8", {"8", "num8"}, 0x1C, kNone},
    {Key::Digit9, "9", {"9", "num9"}, 0x19, kNone},
    {Key::F1, "F1", {"f1"}, 0x7A, kNone},
    {Key::F2, "F2", {"f2"}, 0x78, kNone},
    {Key::F3, "F3", {"f3"}, 0x63, kNone},
    {Key::F4, "F4", {"f4"}, 0x76, kNone},
    {Key::F5, "F5", {"f5"}, 0x60, kNone},
    {Key::F6, "F6", {"f6"}, 0x61, kNone},
    {Key::F7, "F7", {"f7"}, 0x62, kNone},
    {Key::F8, "F8", {"f8"}, 0x64, kNone},
    {Key::F9, "F9", {"f9"}, 0x65, kNone},
    {Key::F10, "F10", {"f10"}, 0x6D, kNone},
    {Key::F11, "F11", {"f11"}, 0x67, kNone},
    {Key::F12, "F12", {"f12"}, 0x6F, kNone},
    {Key::F13, "F13", {"f13"}, 0x69, kNone},
    {Key::F14, "F14", {"f14"}, 0x6B, kNone},
    {Key::F15, "F15", {"f15"}, 0x71, kNone},
    {Key::F16, "F16", {"f16"}, 0x6A, kNone},
    {Key::F17, "F17", {"f17"}, 0x40, kNone},
    {Key::F18, "F18", {"f18"}, 0x4F, kNone},
    {Key::F19, "F19", {"f19"}, 0x50, kNone},
    {Key::F20, "F20", {"f20"}, 0x5A, kNone},
    {Key::Space, "Space", {"space"}, 0x31, kNone},
    {Key::Return, "Return", {"return", "enter"}, 0x24, kNone},
    {Key::Tab, "Tab", {"tab"}, 0x30, kNone},
    {Key::Escape, "Escape", {"escape", "esc"}, 0x35, kNone},
    {Key::Delete, "Delete", {"delete", "backspace"}, 0x33, kNone},
    {Key::ForwardDelete, "ForwardDelete", {"forwarddelete", "del"}, 0x75, kNone},
    {Key::Insert, "Insert", {"insert", "ins"}, 0x72, kNone},
    {Key::Home, "Home", {"home"}, 0x73, kNone},
    {Key::End, "End", {"end"}, 0x77, kNone},
    {Key::PageUp, "PageUp", {"pageup"}, 0x74, kNone},
    {Key::PageDown, "PageDown", {"pagedown"}, 0x79, kNone},
    {Key::Left, "Left", {"left", "leftarrow"}, 0x7B, kNone},
    {Key::Right, "Right", {"right", "rightarrow"}, 0x7C, kNone},
    {Key::Up, "Up", {"up", "uparrow"}, 0x7E, kNone},
    {Key::Down, "Down", {"down", "downarrow"}, 0x7D, kNone},
    {Key::Minus, "-", {"-", "minus"}, 0x1B, kNone},
    {Key::Equal, "=", {"=", "equal", "equals"}, 0x18, kNone},
    {Key::LeftBracket, "[", {"[", "leftbracket"}, 0x21, kNone},
    {Key::RightBracket, "]", {"]", "rightbracket"}, 0x1E, kNone},
    {Key::Backslash, "\\", {"\\", "backslash"}, 0x2A, kNone},
    {Key::Semicolon, ";", {";", "semicolon"}, 0x29, kNone},
    {Key::Quote, "'", {"'", "quote"}, 0x27, kNone},
    {Key::Comma, ",", {",", "comma"}, 0x2B, kNone},
    {Key::Period, ".", {".", "period"}, 0x2F, kNone},
    {Key::Slash, "/", {"/", "slash"}, 0x2C, kNone},
    {Key::Grave, "`", {"`", "grave", "backtick"}, 0x32, kNone},
    {Key::Section, "§", {"§", "section"}, 0x0A, kNone},
    {Key::Yen, "¥", {"¥", "yen", "jisyen"}, 0x5D, kNone},
    {Key::JisUnderscore, "JisUnderscore", {"jisunderscore"}, 0x5E, kNone},
    {Key::Eisu, "Eisu", {"eisu", "jiseisu", "英数"}, 0x66, kNone},
    {Key::Kana, "Kana", {"kana", "jiskana", "かな"}, 0x68, kNone},
    {Key::Keypad0, "Keypad0", {"keypad0"}, 0x52, kNone},
    {Key::Keypad1, "Keypad1", {"keypad1"}, 0x53, kNone},
    {Key::Keypad2, "Keypad2", {"keypad2"}, 0x54, kNone},
    {Key::Keypad3, "Keypad3", {"keypad3"}, 0x55, kNone},
    {Key::Keypad4, "Keypad4", {"keypad4"}, 0x56, kNone},
    {Key::Keypad5, "Keypad5", {"keypad5"}, 0x57, kNone},
    {Key::Keypad6, "Keypad6", {"keypad6"}, 0x58, kNone},
    {Key::Keypad7, "Keypad7", {"keypad7"}, 0x59, kNone},
    {Key::Keypad8, "Keypad8", {"keypad8"}, 0x5B, kNone},
    {Key::Keypad9, "Keypad9", {"keypad9"}, 0x5C, kNone},
    {Key::KeypadDecimal, "KeypadDecimal", {"keypaddecimal", "keypad."}, 0x41, kNone},
    {Key::KeypadMultiply, "KeypadMultiply", {"keypadmultiply", "keypad*"}, 0x43, kNone},
    {Key::KeypadPlus, "KeypadPlus", {"keypadplus"}, 0x45, kNone},
    {Key::KeypadClear, "KeypadClear", {"keypadclear"}, 0x47, kNone},
    {Key::KeypadDivide, "KeypadDivide", {"keypaddivide", "keypad/"}, 0x4B, kNone},
    {Key::KeypadEnter, "KeypadEnter", {"keypadenter"}, 0x4C, kNone},
    {Key::KeypadMinus, "KeypadMinus", {"keypadminus", "keypad-"}, 0x4E, kNone},
    {Key::KeypadEquals, "KeypadEquals", {"keypadequals", "keypad="}, 0x51, kNone},
    {Key::KeypadComma, "KeypadComma", {"keypadcomma", "keypad,"}, 0x5F, kNone},
    {Key::CapsLock, "CapsLock", {"capslock", "caps"}, 0x39, kNone},
    {Key::ScrollLock, "ScrollLock", {"scrolllock", "scroll"}, kNone, kNone},
    {Key::NumLock, "NumLock", {"numlock"}, kNone, kNone},
    {Key::MouseLeft, "MouseLeft", {"mouseleft", "leftclick", "lmb", "mouse1"}, kNone, 0},
    {Key::MouseRight, "MouseRight", {"mouseright", "rightclick", "rmb", "mouse2"}, kNone, 1},
    {Key::MouseMiddle, "MouseMiddle", {"mousemiddle", "middleclick", "mmb", "mouse3"}, kNone, 2},
    {Key::MouseX1, "MouseX1", {"mousex1", "xbutton1", "mouse4", "back"}, kNone, 3},
    {Key::MouseX2, "MouseX2", {"mousex2", "xbutton2", "mouse5", "forward"}, kNone, 4},
}};

// Compares each row's enumerator value with its index. A row left out at the end is caught too:
// its slot would be zero-initialized and so claim to be Key::A at a later index.
constexpr bool rows_follow_the_enumeration() {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
  }
  return true;
}
// Stops the build when a key is added to the enumeration and the table in different places;
// otherwise info_of would quietly return a neighbour's row.
static_assert(rows_follow_the_enumeration());

// Does no range check, so the key must be one of the enumerators; a value cast from an arbitrary
// number could index past the table.
const KeyInfo& info_of(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

}  // namespace

// The view points into a string literal and stays valid for the whole run. Each name in lower case
// is also one of its row's words, so a displayed key name can be parsed back; keep that true when
// adding rows.
std::string_view key_name(Key key) { return info_of(key).name; }

// The comparison is exact, so the caller must lower-case the word first; "Esc" finds nothing while
// "esc" gives Escape. Note that "delete" and "backspace" name the same key, while "del" names
// ForwardDelete.
std::optional<Key> key_from_word(std::string_view lower_word) {
  // Unused word slots are empty views, so without this check an empty word would match the first
  // row's spare slot and come back as Key::A.
  if (lower_word.empty()) return std::nullopt;
  for (const KeyInfo& info : kKeys) {
    for (std::string_view word : info.words) {
      // A word repeated in a later row would never be found there, so new words must be unique
      // across the table.
      if (word == lower_word) return info.key;
    }
  }
  return std::nullopt;
}

std::optional<Key> keycode_to_key(std::uint32_t code) {
  for (const KeyInfo& info : kKeys) {
    // The kNone test has to come before the cast: -1 becomes 0xFFFFFFFF as an unsigned number, and
    // a code of that value would otherwise match ScrollLock. For a normal code such as 0x31 the
    // scan ends at Space.
    if (info.code != kNone && static_cast<std::uint32_t>(info.code) == code) return info.key;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> key_code(Key key) {
  // Test the result for presence, not for being non-zero, because A yields a valid 0. The largest
  // code in the table is 0x7E, so the narrowing below loses nothing.
  int code = info_of(key).code;
  if (code == kNone) return std::nullopt;
  return static_cast<std::uint16_t>(code);
}

// Buttons count from 0 here while the words count from 1: button 3 is MouseX1, which is written
// "mouse4". Buttons from 5 upwards have no key and give no value.
std::optional<Key> mouse_button_to_key(std::uint32_t button) {
  for (const KeyInfo& info : kKeys) {
    // Rows without a button are skipped before the cast, as in keycode_to_key; otherwise
    // 0xFFFFFFFF would match the very first row.
    if (info.mouse_button != kNone && static_cast<std::uint32_t>(info.mouse_button) == button) return info.key;
  }
  return std::nullopt;
}

}  // namespace talvero::hotkeys
