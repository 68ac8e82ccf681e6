/*
 * Pins the exact texts shown for hotkeys, hotkey ids and hotkey errors. Most hotkeys are built by
 * parsing a text first, so these tests depend on the parser as well as on the display functions.
 */
#include <gtest/gtest.h>

#include <string>

#include "hotkeys/hotkey.h"
#include "hotkeys/hotkey_error.h"
#include "hotkeys/hotkey_parser.h"

namespace talvero::hotkeys {
namespace {

// A text that doesn't parse is recorded as a failure and yields an empty Hotkey, so value() is not
// called on an error and the remaining rows still run.
Hotkey parsed(const std::string& text) {
  auto result = parse_hotkey(text);
  EXPECT_TRUE(result) << text;
  return result ? result.value() : Hotkey{};
}

TEST(HotkeyDisplay, ModifiersInOrderWithSidesOnlyWhenOneBitOfAPairIsSet) {
  // Display order is Ctrl, Opt, Shift, Cmd, Fn, then the key, whatever order the text used. With
  // lctrl and rctrl both given the side is dropped and "Ctrl" is shown, while ropt alone stays
  // "OptRight".
  struct Case {
    const char* text;
    const char* display;
  } const cases[] = {
      {"shift+command+K", "Shift+Cmd+K"},
      {"fn", "Fn"},
      {"K", "K"},
      {"fn+cmd+shift+opt+ctrl+a", "Ctrl+Opt+Shift+Cmd+Fn+A"},
      {"lshift+rcmd+k", "ShiftLeft+CmdRight+K"},
      {"rctrl+lalt", "CtrlRight+OptLeft"},
      {"lctrl+rctrl+ropt+rshift+lcmd", "Ctrl+OptRight+ShiftRight+CmdLeft"},
      {"keypad-", "KeypadMinus"},
  };
  for (const Case& c : cases) EXPECT_EQ(hotkey_display(parsed(c.text)), c.display) << c.text;
  // A hotkey with neither modifiers nor key gets a placeholder, but the modifier part alone stays
  // empty.
  EXPECT_EQ(hotkey_display(Hotkey{}), "(none)");
  EXPECT_EQ(modifiers_display(0), "");
}

TEST(HotkeyDisplay, Ids) {
  EXPECT_EQ(hotkey_id_debug(0), "HotkeyId(0)");
  // The largest 32-bit value shows that ids print as unsigned; a signed print would give -1.
  EXPECT_EQ(hotkey_id_debug(4294967295u), "HotkeyId(4294967295)");
}

TEST(HotkeyErrorDisplay, EveryError) {
  // Errors that carry a hotkey or an id show them in display form: "shift+command+K" with id 3
  // appears as "Shift+Cmd+K" and "HotkeyId(3)".
  struct Case {
    HotkeyError error;
    const char* text;
  } const cases[] = {
      {accessibility_not_granted(),
       "Accessibility permission not granted. Please enable it in System Settings > Privacy & Security > "
       "Accessibility"},
      {event_tap_failed("Event tap thread terminated unexpectedly"),
       "Failed to create event tap: Event tap thread terminated unexpectedly"},
      {hotkey_not_found(7), "Hotkey with id HotkeyId(7) not found"},
      {already_registered(parsed("shift+command+K"), 3), "Hotkey already registered: Shift+Cmd+K (id: HotkeyId(3))"},
      {empty_hotkey(), "Hotkey cannot be empty (must have at least a key or modifiers)"},
      {invalid_hotkey_format("Multiple keys specified: already have a key, found 'B'"),
       "Invalid hotkey format: Multiple keys specified: already have a key, found 'B'"},
      {unknown_key("Foo"), "Unknown key: Foo"},
  };
  for (const Case& c : cases) EXPECT_EQ(hotkey_error_display(c.error), c.text);
}

}  // namespace
}  // namespace talvero::hotkeys
