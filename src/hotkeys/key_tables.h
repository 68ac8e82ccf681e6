#pragma once
// The keys a hotkey can name: their display names, the words the hotkey text
// accepts for them, and their macOS virtual key codes, which the key sources
// translate every platform's key codes into.

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero::hotkeys {

// The order is internal; names, words and codes are what matter.
enum class Key : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  Space, Return, Tab, Escape, Delete, ForwardDelete, Insert, Home, End, PageUp, PageDown,
  Left, Right, Up, Down,
  Minus, Equal, LeftBracket, RightBracket, Backslash, Semicolon, Quote, Comma, Period, Slash, Grave,
  Section, Yen, JisUnderscore, Eisu, Kana,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadDecimal, KeypadMultiply, KeypadPlus, KeypadClear, KeypadDivide, KeypadEnter, KeypadMinus,
  KeypadEquals, KeypadComma,
  CapsLock, ScrollLock, NumLock,
  MouseLeft, MouseRight, MouseMiddle, MouseX1, MouseX2,
};

inline constexpr std::size_t kKeyCount = 114;

// "A", "F12", "Space", "-", "§", "KeypadEnter", "MouseX1", ...
std::string_view key_name(Key key);

// The key a word of the hotkey text names; the word must already be
// lower-cased and is matched whole ("f1" never matches "f12").
std::optional<Key> key_from_word(std::string_view lower_word);

// The key of a macOS virtual key code. The modifier keys (0x36-0x3F but for
// CapsLock 0x39), the unused codes and every code above 126 give none.
std::optional<Key> keycode_to_key(std::uint32_t code);

// The macOS virtual key code of a key; none for ScrollLock, NumLock and the
// mouse buttons.
std::optional<std::uint16_t> key_code(Key key);

// The key of a mouse button number (0 left, 1 right, 2 middle, 3 and 4 the
// two side buttons); none for any other number.
std::optional<Key> mouse_button_to_key(std::uint32_t button);

}  // namespace talvero::hotkeys
