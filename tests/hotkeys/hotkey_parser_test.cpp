/*
 * Runs a table of hotkey texts through the parser and compares each result with the expected
 * modifiers and key, or with the exact error text. Modifier sets are written as plain numbers, so
 * a change to the bit values fails here too.
 */
#include "hotkeys/hotkey_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvero::hotkeys {
namespace {

constexpr const char* kEmpty = "Hotkey cannot be empty (must have at least a key or modifiers)";

struct Parsed {
  ModifierSet modifiers;
  std::optional<Key> key;
};

// `parsed` decides which half of a row is used; on rows that should parse, `error` stays empty and
// is not looked at.
struct Case {
  std::string text;
  std::optional<Parsed> parsed;  // none: `error` is the expected text
  std::string error;
};

TEST(ParseHotkey, TextsAndTheirHotkeysOrErrors) {
  // The sums can be read back from the rows: command is 33, made of left 1 and right 32, and shift
  // is 66, made of left 2 and right 64. So shift+command gives 99, and lshift+rcmd gives 2 + 32 =
  // 34. Trimming covers Unicode spaces as well, as the no-break and ideographic spaces around fn
  // show. A plus sign is always a separator, so "keypad+" is looked up as "keypad" and fails.
  const Case cases[] = {
      // Modifier-only; words are matched whatever their case, after trimming.
      {"fn", Parsed{16, std::nullopt}, {}},
      {"Fn", Parsed{16, std::nullopt}, {}},
      {"  FN  ", Parsed{16, std::nullopt}, {}},
      {"function", Parsed{16, std::nullopt}, {}},
      {"\u00A0fn\u3000", Parsed{16, std::nullopt}, {}},
      {"cmd+lcmd", Parsed{33, std::nullopt}, {}},
      // Side-less words set both bits, sided words one.
      {"shift+command+K", Parsed{99, Key::K}, {}},
      {"CMD+SHIFT+a", Parsed{99, Key::A}, {}},
      {"lshift+rcmd+k", Parsed{34, Key::K}, {}},
      {"rctrl+altgr+win_left+fn+x", Parsed{128 + 256 + 1 + 16, Key::X}, {}},
      {"ctrl+space", Parsed{132, Key::Space}, {}},
      {"option+F12", Parsed{264, Key::F12}, {}},
      {"capslock", Parsed{0, Key::CapsLock}, {}},
      {"MouseLeft", Parsed{0, Key::MouseLeft}, {}},
      {"keypad9", Parsed{0, Key::Keypad9}, {}},
      {"keypad.", Parsed{0, Key::KeypadDecimal}, {}},
      {"ctrl+\\", Parsed{132, Key::Backslash}, {}},
      {"`", Parsed{0, Key::Grave}, {}},
      {"英数", Parsed{0, Key::Eisu}, {}},
      {"かな", Parsed{0, Key::Kana}, {}},
      {"Section", Parsed{0, Key::Section}, {}},
      {"¥", Parsed{0, Key::Yen}, {}},
      {"num7", Parsed{0, Key::Digit7}, {}},
      // Empty pieces are skipped; a repeated modifier is harmless.
      {"shift++a", Parsed{66, Key::A}, {}},
      {"+a", Parsed{0, Key::A}, {}},
      {"a+", Parsed{0, Key::A}, {}},
      {"shift+shift+a", Parsed{66, Key::A}, {}},
      // A second key fails before it is looked up; the piece is as written.
      {"space+A", std::nullopt,
       "Invalid hotkey format: Multiple keys specified: already have a key, found 'A'"},
      {"A+Foo", std::nullopt,
       "Invalid hotkey format: Multiple keys specified: already have a key, found 'Foo'"},
      {"a + B ", std::nullopt,
       "Invalid hotkey format: Multiple keys specified: already have a key, found 'B'"},
      {"Foo+A", std::nullopt, "Unknown key: Foo"},
      {" Foo + A", std::nullopt, "Unknown key: Foo"},
      {"F21", std::nullopt, "Unknown key: F21"},
      {"F0", std::nullopt, "Unknown key: F0"},
      {"num10", std::nullopt, "Unknown key: num10"},
      {"keypad+", std::nullopt, "Unknown key: keypad"},
      // Words match whole, never a prefix.
      {"shif+a", std::nullopt, "Unknown key: shif"},
      {"f1x", std::nullopt, "Unknown key: f1x"},
      // Nothing named.
      {"", std::nullopt, kEmpty},
      {"   ", std::nullopt, kEmpty},
      {"+", std::nullopt, kEmpty},
      {" + + ", std::nullopt, kEmpty},
  };
  for (const Case& c : cases) {
    auto result = parse_hotkey(c.text);
    if (c.parsed) {
      // Fatal, because the next line reads value(), which a failed parse does not have. It also
      // ends the loop, so later rows wait until this one passes.
      ASSERT_TRUE(result) << "'" << c.text << "': " << hotkey_error_display(result.error());
      // The parentheses around Hotkey{...} keep the macro from splitting its argument at the comma
      // inside the braces.
      EXPECT_EQ(result.value(), (Hotkey{c.parsed->modifiers, c.parsed->key})) << "'" << c.text << "'";
    } else {
      ASSERT_FALSE(result) << "'" << c.text << "'";
      EXPECT_EQ(hotkey_error_display(result.error()), c.error) << "'" << c.text << "'";
    }
  }
}

}  // namespace
}  // namespace talvero::hotkeys
