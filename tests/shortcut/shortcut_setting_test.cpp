/*
 * Checks how a shortcut as the user typed it becomes a set of keys and then the hotkey text that
 * is registered, and how the setting is read from the store. The first test calls the parser and
 * the formatter directly; the second puts raw JSON into a store, so missing or wrongly typed
 * members are covered as well.
 */
#include "shortcut/shortcut_setting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvero::shortcut {
namespace {

using util::Json;

// The typed order is not kept. Modifiers come first in a fixed order, then named keys such as
// space, then the rest in byte order. Different names for one key fold together:
// option+super+meta+ctrl+control has five words but three keys and gives ctrl+option+command.
TEST(ShortcutSetting, TextToKeysToHotkeyText) {
  struct Case {
    std::string shortcut;
    std::set<std::string> keys;
    std::string hotkey_text;
  } const cases[] = {
      {"Fn", {"Fn"}, "fn"},
      {"Cmd + Shift + k", {"Meta", "Shift", "K"}, "shift+command+K"},
      {"command+SHIFT+K", {"Meta", "Shift", "K"}, "shift+command+K"},
      {"CommandOrControl+Space", {"Control", "Space"}, "ctrl+space"},
      {"Control+Alt+Space", {"Control", "Alt", "Space"}, "ctrl+option+space"},
      {"option+super+meta+ctrl+control", {"Alt", "Meta", "Control"}, "ctrl+option+command"},
      {"Space+A", {"Space", "A"}, "space+A"},
      {"b+a", {"A", "B"}, "A+B"},
      {"tab+Caps Lock+capslock+fn", {"Tab", "CapsLock", "Fn"}, "fn+tab+capslock"},
      // Digits sort before letters, and F1 before F10 before F2, in byte order.
      {"f2+F10+f1+a+7", {"F2", "F10", "F1", "A", "7"}, "7+A+F1+F10+F2"},
      {"f+f0+F99", {"F", "F0", "F99"}, "F+F0+F99"},
      // Unknown words, empty pieces and non-ASCII letters are dropped.
      {"Super+Esc+A", {"Meta", "A"}, "command+A"},
      {"Shift++ +é+fx+f-1+ab", {"Shift"}, "shift"},
      {" ", {}, ""},
      {"+", {}, ""},
      {"hyper+esc", {}, ""},
  };
  for (const Case& c : cases) {
    ShortcutSetting setting = parse_shortcut_setting({c.shortcut, true});
    EXPECT_EQ(setting.keys, c.keys) << "'" << c.shortcut << "'";
    EXPECT_EQ(shortcut_to_hotkey_text(setting), c.hotkey_text) << "'" << c.shortcut << "'";
  }
}

// The reader goes through the store's own repair of the two members.
TEST(ReadShortcutSetting, FromTheStore) {
  // Empty and blank differ: "" falls back to Fn, while " " gives no keys at all. Push-to-talk is
  // turned off only by a real JSON false; the text "false" leaves it on.
  struct Case {
    const char* what;
    Json stored;
    std::set<std::string> keys;
    bool push_to_talk;
  } const cases[] = {
      {"nothing stored: Fn, push-to-talk", Json::object(), {"Fn"}, true},
      {"an empty shortcut normalises to Fn", Json{{"shortcut", ""}}, {"Fn"}, true},
      {"a shortcut that is not a text", Json{{"shortcut", 3}}, {"Fn"}, true},
      {"a text false is not a bool", Json{{"pushToTalkEnabled", "false"}}, {"Fn"}, true},
      {"toggle mode", Json{{"shortcut", "ctrl+k"}, {"pushToTalkEnabled", false}}, {"Control", "K"}, false},
      {"blank after trimming: no keys", Json{{"shortcut", " "}}, {}, true},
  };
  for (const Case& c : cases) {
    store::StoreCells store;
    // Assigned whole instead of being merged, so the malformed values reach the reader just as
    // they stand.
    store.record.with([&](store::StoredAppData& record) { record.settings = c.stored; });
    ShortcutSetting setting = read_shortcut_setting(store);
    EXPECT_EQ(setting.keys, c.keys) << c.what;
    EXPECT_EQ(setting.push_to_talk, c.push_to_talk) << c.what;
  }
}

}  // namespace
}  // namespace talvero::shortcut
