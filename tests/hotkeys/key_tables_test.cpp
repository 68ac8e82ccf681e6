#include "hotkeys/key_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "util/unicode.h"

namespace talvero::hotkeys {
namespace {

// The macOS virtual key codes 0x00-0x7E in order, sixteen to a row, each as
// the name of the key it must give; "_" marks a code that gives no key.
constexpr std::array<std::string_view, 127> kKeyOfCode = {
    // 0x00
    "A", "S", "D", "F", "H", "G", "Z", "X", "C", "V", "§", "B", "Q", "W", "E", "R",
    // 0x10
    "Y", "T", "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", "]", "O",
    // 0x20
    "U", "[", "I", "P", "Return", "L", "J", "'", "K", ";", "\\", ",", "/", "N", "M", ".",
    // 0x30
    "Tab", "Space", "`", "Delete", "_", "Escape", "_", "_", "_", "CapsLock", "_", "_", "_", "_", "_", "_",
    // 0x40
    "F17", "KeypadDecimal", "_", "KeypadMultiply", "_", "KeypadPlus", "_", "KeypadClear", "_", "_", "_", "KeypadDivide",
    "KeypadEnter", "_", "KeypadMinus", "F18",
    // 0x50
    "F19", "KeypadEquals", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7",
    "F20", "Keypad8", "Keypad9", "¥", "JisUnderscore", "KeypadComma",
    // 0x60
    "F5", "F6", "F7", "F3", "F8", "F9", "Eisu", "F11", "Kana", "F13", "F16", "F14", "_", "F10", "_", "F12",
    // 0x70
    "_", "F15", "Insert", "Home", "PageUp", "ForwardDelete", "F4", "End", "F2", "PageDown",
    "F1", "Left", "Right", "Down", "Up",
};

TEST(KeycodeToKey, EveryCodeFrom0To255) {
  for (std::uint32_t code = 0; code <= 255; ++code) {
    auto key = keycode_to_key(code);
    std::string_view expected = code < kKeyOfCode.size() ? kKeyOfCode[code] : "_";
    if (expected == "_") {
      EXPECT_FALSE(key) << "code " << code << " gave " << key_name(*key);
      continue;
    }
    ASSERT_TRUE(key) << "code " << code;
    EXPECT_EQ(key_name(*key), expected) << "code " << code;
    EXPECT_EQ(key_code(*key), code) << "code " << code;
  }
}

// Every key is named by its own display name, lower-cased: a row that is out
// of place or a word given to two keys shows here.
TEST(KeyTables, EveryKeyIsFoundByItsLowerCasedName) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Key key = static_cast<Key>(i);
    EXPECT_EQ(key_from_word(util::to_lower_full(key_name(key))), key) << key_name(key);
  }
}

TEST(KeyTables, KeysWithoutACode) {
  for (Key key : {Key::ScrollLock, Key::NumLock, Key::MouseLeft, Key::MouseRight, Key::MouseMiddle, Key::MouseX1,
                  Key::MouseX2}) {
    EXPECT_EQ(key_code(key), std::nullopt) << key_name(key);
  }
  const Key buttons[] = {Key::MouseLeft, Key::MouseRight, Key::MouseMiddle, Key::MouseX1, Key::MouseX2};
  for (std::uint32_t button = 0; button < 5; ++button) EXPECT_EQ(mouse_button_to_key(button), buttons[button]);
  EXPECT_EQ(mouse_button_to_key(5), std::nullopt);
}

}  // namespace
}  // namespace talvero::hotkeys
