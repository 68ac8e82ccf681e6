/*
 * Drives the shortcut pass one call at a time, without a thread, and checks what each pass
 * registers, unregisters, dispatches and writes. The fixture keeps the registry, the pass state
 * and the dispatched presses between calls, so a row of passes behaves like successive turns of
 * the manager. What a pass remembers of the last text and the last error lives in the state, and
 * the tests show it by repeating or alternating texts.
 */
#include "shortcut/shortcut_pass.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shortcut/fake_hotkey_registry.h"
#include "shortcut/shortcut_setting.h"

namespace talvero::shortcut {
namespace {

using hotkeys::Hotkey;
using hotkeys::Key;
using testing::FakeHotkeyRegistry;
using Lines = std::vector<std::string>;

struct ShortcutPassTest : ::testing::Test {
  FakeHotkeyRegistry registry;
  ShortcutPassState state;
  std::vector<bool> dispatched;
  // What the dispatch callback answers; success by default. The press is recorded before the
  // answer is given, so failed dispatches show up in dispatched too.
  util::Status dispatch_answer;

  // One pass with the setting's text as the manager builds it; answers the
  // lines written.
  Lines pass(const std::string& shortcut) {
    std::string text = shortcut_to_hotkey_text(parse_shortcut_setting({shortcut, true}));
    ::testing::internal::CaptureStderr();
    run_shortcut_pass(registry, state, text, [this](bool pressed) {
      dispatched.push_back(pressed);
      return dispatch_answer;
    });
    std::istringstream written(::testing::internal::GetCapturedStderr());
    Lines lines;
    // getline drops the line ends and yields nothing for empty output, so a silent pass compares
    // equal to Lines{}.
    for (std::string line; std::getline(written, line);) lines.push_back(line);
    return lines;
  }

  // Joins the lines of all passes, so a message written once stays one element however many passes
  // ran.
  Lines passes(const std::string& shortcut, int count) {
    Lines all;
    for (int i = 0; i < count; ++i) {
      for (std::string& line : pass(shortcut)) all.push_back(std::move(line));
    }
    return all;
  }

  // The fake gives the first registration id 0 and the next id 1, so an event can be queued for a
  // hotkey that is not registered yet.
  void queue(hotkeys::HotkeyId id, bool pressed) { registry.events.push_back({id, pressed}); }
};

TEST_F(ShortcutPassTest, UnchangedTextRegistersOnceAndHandsOnItsEvents) {
  EXPECT_EQ(pass("Fn"), Lines{});
  ASSERT_EQ(registry.registered.size(), 1u);
  EXPECT_EQ(registry.registered.at(0), (Hotkey{16, std::nullopt}));

  queue(0, true);
  queue(0, false);
  // "fn" again: nothing is registered anew.
  EXPECT_EQ(pass(" fn "), Lines{});
  // Both spellings become the hotkey text "fn", and an unchanged text leaves the registration
  // alone.
  EXPECT_EQ(registry.register_calls, 1);
  EXPECT_TRUE(registry.unregistered.empty());
  EXPECT_EQ(dispatched, (std::vector<bool>{true, false}));
  EXPECT_TRUE(registry.events.empty());
}

TEST_F(ShortcutPassTest, ChangedTextReplacesTheHotkeyAndSkipsTheOldOnesEvents) {
  // This and the next spelling both become shift+command+K.
  pass("Cmd + Shift + k");
  pass("command+SHIFT+K");  // the same hotkey text
  EXPECT_EQ(registry.register_calls, 1);

  queue(0, true);  // still queued from the old registration
  // Id 1 does not exist yet. The pass below first swaps the hotkey, which creates id 1, and then
  // drains the queue, so these two are handed on and the event of id 0 is dropped.
  queue(1, true);
  queue(1, false);
  EXPECT_EQ(pass("CommandOrControl+Space"), Lines{});
  EXPECT_EQ(registry.unregistered, std::vector<hotkeys::HotkeyId>{0});
  ASSERT_EQ(registry.registered.size(), 1u);
  EXPECT_EQ(registry.registered.at(1), (Hotkey{132, Key::Space}));
  EXPECT_EQ(dispatched, (std::vector<bool>{true, false}));
}

// A text that cannot be parsed is tried again on every pass but written once
// per change of text, not a hundred times a second.
TEST_F(ShortcutPassTest, ParseErrorWrittenOncePerChangeOfText) {
  const std::string a_b =
      "failed to parse shortcut 'A+B': Invalid hotkey format: Multiple keys specified: already have a key, found 'B'";
  const std::string f0 = "failed to parse shortcut 'F0': Unknown key: F0";

  queue(0, true);
  EXPECT_EQ(passes("a+b", 100), Lines{a_b});
  // The text fails in the parser, before the registry is asked.
  EXPECT_EQ(registry.register_calls, 0);
  EXPECT_TRUE(registry.events.empty());  // discarded
  EXPECT_TRUE(dispatched.empty());

  EXPECT_EQ(passes("F0", 3), Lines{f0});
  EXPECT_EQ(passes("A+B", 3), Lines{a_b});  // A→B→A writes A again

  // A successful registration clears the remembered error, so the same bad text is written again
  // afterwards.
  EXPECT_EQ(pass("Fn"), Lines{});
  EXPECT_EQ(passes("A+B", 3), Lines{a_b});
  // The first bad pass already takes Fn out of the registry, and the two after it find nothing
  // left to unregister.
  EXPECT_EQ(registry.unregistered, std::vector<hotkeys::HotkeyId>{0});
}

TEST_F(ShortcutPassTest, RegisterErrorWrittenOnceAndRetriedEveryPass) {
  registry.register_error = "Hotkey already registered: Fn (id: HotkeyId(4))";
  // No hotkey is registered, so this event must be drained without being dispatched.
  queue(9, true);
  EXPECT_EQ(passes("Fn", 50), Lines{"failed to register shortcut: Hotkey already registered: Fn (id: HotkeyId(4))"});
  // Fifty passes make fifty calls but one line: only the writing is held back, not the retry.
  EXPECT_EQ(registry.register_calls, 50);
  EXPECT_TRUE(registry.events.empty());

  registry.register_error.reset();
  // The text is the same as before. A failed text is not remembered as registered, so this pass
  // tries it again and succeeds.
  EXPECT_EQ(pass("Fn"), Lines{});
  EXPECT_EQ(registry.registered.size(), 1u);
}

// "" would normalise to "Fn", so an empty key set is a blank text or pluses only.
TEST_F(ShortcutPassTest, EmptyKeySetUnregistersAndRegistersNothing) {
  // Three ways to an empty hotkey text: a blank, a plus with nothing on either side, and words
  // that are not known keys and are dropped.
  for (const char* empty : {" ", "+", "hyper+esc"}) {
    // A fresh registry starts its ids at 0 again, which the checks below count on.
    registry = FakeHotkeyRegistry{};
    state = ShortcutPassState{};
    dispatched.clear();
    pass("Fn");
    // Queued for Fn, which the next pass unregisters, so it must be discarded and not dispatched.
    queue(0, true);
    EXPECT_EQ(passes(empty, 5), Lines{}) << "'" << empty << "'";
    EXPECT_EQ(registry.unregistered, std::vector<hotkeys::HotkeyId>{0}) << "'" << empty << "'";
    EXPECT_TRUE(registry.registered.empty()) << "'" << empty << "'";
    // The one call is the registration of Fn above.
    EXPECT_EQ(registry.register_calls, 1) << "'" << empty << "'";
    EXPECT_TRUE(registry.events.empty()) << "'" << empty << "'";
    EXPECT_TRUE(dispatched.empty()) << "'" << empty << "'";

    pass("Fn");
    // Fn comes back as a new registration with id 1; ids are not used twice.
    EXPECT_EQ(registry.registered.count(1), 1u) << "'" << empty << "'";
  }
}

TEST_F(ShortcutPassTest, UnregisterErrorIsWrittenAndTheNewTextStillRegistered) {
  pass("Fn");
  registry.unregister_error = "Hotkey with id HotkeyId(0) not found";
  // A failed unregistration does not stop the pass: it writes the error and goes on to register
  // the new hotkey as id 1.
  EXPECT_EQ(pass("ctrl+k"), Lines{"failed to unregister shortcut: Hotkey with id HotkeyId(0) not found"});
  EXPECT_EQ(registry.registered.at(1), (Hotkey{132, Key::K}));
  // Not retried: the old text is forgotten.
  EXPECT_EQ(passes("ctrl+k", 3), Lines{});
  EXPECT_EQ(registry.unregistered.size(), 1u);
}

TEST_F(ShortcutPassTest, DispatchFailureWrittenPerEventAndDrainingGoesOn) {
  pass("Fn");
  dispatch_answer = util::fail("event loop is not running");
  queue(0, true);
  queue(0, false);
  // Unlike parse and registration errors, which are written once, this one is written for each
  // event, because each is a press or release that was lost.
  EXPECT_EQ(pass("Fn"), (Lines{"failed to dispatch shortcut event to main thread: event loop is not running",
                               "failed to dispatch shortcut event to main thread: event loop is not running"}));
  EXPECT_EQ(dispatched, (std::vector<bool>{true, false}));
  EXPECT_TRUE(registry.events.empty());
}

}  // namespace
}  // namespace talvero::shortcut
