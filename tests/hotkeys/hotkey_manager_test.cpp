// The hotkey layer end to end on the fake key source: each script of
// macOS-model events goes through the tap's decisions and the worker, and
// must give the expected swallow flags and hotkey events, no more.

#include "hotkeys/hotkey_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hotkeys/hotkey_parser.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/fake/fake_key_source.h"

namespace talvero::hotkeys {
namespace {

using namespace std::chrono_literals;
using platform::KeyEvent;
using platform::KeyEventKind;
using platform::kFlagCapsLock;
using platform::kFlagCommand;
using platform::kFlagControl;
using platform::kFlagFn;
using platform::kFlagShift;
using platform::fake::FakeAccessibilityTrust;
using platform::fake::FakeKeySource;
using platform::fake::HandledKeyEvent;

// Bounds every polling loop below, so an event that never comes ends in a failed test instead of a
// hang. A passing run leaves its loop as soon as the awaited result is there.
constexpr auto kWait = 5s;

// FlagsChanged says neither press nor release: `code` names the key that changed and `flags` is
// the modifier state after the change. modifier(kFnCode, kFlagFn) is therefore Fn going down, and
// modifier(kFnCode, 0) is Fn coming up.
KeyEvent modifier(std::uint16_t code, std::uint64_t flags) { return {KeyEventKind::FlagsChanged, code, flags, 0, false}; }
KeyEvent down(std::uint16_t code, std::uint64_t flags, bool repeat = false) {
  return {KeyEventKind::KeyDown, code, flags, 0, repeat};
}
KeyEvent up(std::uint16_t code, std::uint64_t flags) { return {KeyEventKind::KeyUp, code, flags, 0, false}; }
// The key code is filler here, although 0 is also the code of A; the kind alone marks this as a
// mouse event. `button` matters for the OtherMouse kinds, which carry several buttons, while left
// and right have kinds of their own.
KeyEvent mouse(KeyEventKind kind, std::uint64_t flags, int button = 0) { return {kind, 0, flags, button, false}; }

constexpr std::uint16_t kK = 0x28, kA = 0x00, kF20 = 0x5A;
constexpr std::uint16_t kShiftL = 0x38, kCmdL = 0x37, kCmdR = 0x36, kCtrlL = 0x3B, kFnCode = 0x3F, kCaps = 0x39;

struct Step {
  KeyEvent event;
  bool swallowed;
};

// Refers to a hotkey by its position in the case because the ids are only known once the hotkeys
// are registered.
struct Expected {
  std::size_t hotkey;  // index into the case's hotkeys
  HotkeyState state;
};

// `events` is the complete list in order, so an empty one asserts that the script triggers
// nothing.
struct TapCase {
  std::string name;
  std::vector<std::string> hotkeys;
  std::vector<Step> steps;
  std::vector<Expected> events;
};

// One hotkey manager on its own fake source and trust. Keeping a handle on the source lets a test
// push events and afterwards read what the tap did with them.
class Layer {
 public:
  Layer() {
    auto created = HotkeyManager::create(source_, trust_);
    if (created) manager_ = std::move(created).value();
  }
  FakeKeySource& source() { return *source_; }
  HotkeyManager& manager() { return *manager_; }

  // Pushes the events, then a marker the worker answers after all of them
  // (a resync to no modifiers and F20 alone), and collects the hotkey events
  // that came before the marker's press.
  std::vector<HotkeyEvent> run(const std::vector<KeyEvent>& events) {
    // Registered after the case's own hotkeys, so it gets an id none of them has and its press
    // cannot be mistaken for theirs.
    auto marker = manager_->register_hotkey(Hotkey{0, Key::F20});
    if (!marker) return {};
    for (const auto& event : events) source_->push(event);
    // A script may end with a modifier still down: the one that releases Shift first leaves
    // Command held. The marker hotkey requires no modifiers, so the held state is cleared before
    // F20 is pressed.
    source_->push(KeyEvent{KeyEventKind::TapDisabled, 0, 0, 0, false});
    source_->push(down(kF20, 0));
    std::vector<HotkeyEvent> received;
    // The steady clock keeps the deadline right when the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      auto event = manager_->try_recv_hotkey_event();
      // Does not block: an empty answer only means the worker has not got that far yet, so the
      // loop gives up its time slice and asks again.
      if (!event) {
        std::this_thread::yield();
        continue;
      }
      // Events come out in the order their keys went in, so the marker's press proves that the
      // whole script has been worked through. It is not added to the result, and cases need not
      // list it.
      if (event->id == marker.value()) return received;
      received.push_back(*event);
    }
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // the failure is recorded here and whatever did arrive is handed back for the comparison.
    ADD_FAILURE() << "the marker never came through";
    return received;
  }

 private:
  std::shared_ptr<FakeKeySource> source_ = std::make_shared<FakeKeySource>();
  std::shared_ptr<FakeAccessibilityTrust> trust_ = std::make_shared<FakeAccessibilityTrust>();
  std::unique_ptr<HotkeyManager> manager_;
};

TEST(HotkeyTap, ScriptsGiveTheirSwallowFlagsAndEvents) {
  const auto kShiftCmd = kFlagShift | kFlagCommand;
  // The flags alone do not always tell a press from a release. In the lcmd case all three events
  // carry kFlagCommand: right Command goes down, then left Command goes down, then left comes up
  // while right keeps the flag set. Only the key code and the state remembered from the earlier
  // events make the third one a release, which is why its expected swallow flag differs from that
  // of the identical second event.
  const std::vector<TapCase> cases = {
      {"fn: its press is swallowed and presses, its release passes and releases",
       {"fn"},
       {{modifier(kFnCode, kFlagFn), true}, {modifier(kFnCode, 0), false}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"shift+cmd+K: down, repeats and up are swallowed; repeats say nothing",
       {"shift+command+K"},
       {{modifier(kShiftL, kFlagShift), false},
        {modifier(kCmdR, kShiftCmd), false},
        {down(kK, kShiftCmd), true},
        {down(kK, kShiftCmd, true), true},
        {down(kK, kShiftCmd, true), true},
        {up(kK, kShiftCmd), true},
        {modifier(kCmdR, kFlagShift), false},
        {modifier(kShiftL, 0), false}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"shift+cmd+K: releasing Shift first releases at the Shift release",
       {"shift+command+K"},
       {{modifier(kShiftL, kFlagShift), false},
        {modifier(kCmdL, kShiftCmd), false},
        {down(kK, kShiftCmd), true},
        {modifier(kShiftL, kFlagCommand), false},
        {up(kK, kFlagCommand), false}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"shift+cmd+K: with Control also held nothing matches",
       {"shift+command+K"},
       {{modifier(kCtrlL, kFlagControl), false},
        {modifier(kShiftL, kFlagControl | kFlagShift), false},
        {modifier(kCmdL, kFlagControl | kShiftCmd), false},
        {down(kK, kFlagControl | kShiftCmd), false},
        {up(kK, kFlagControl | kShiftCmd), false}},
       {}},
      {"lcmd: right Command alone does not match, left and right do",
       {"lcmd"},
       {{modifier(kCmdR, kFlagCommand), false},
        {modifier(kCmdL, kFlagCommand), true},
        {modifier(kCmdL, kFlagCommand), false}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"fn: released by another modifier's release while Fn is still held",
       {"fn"},
       {{modifier(kFnCode, kFlagFn), true},
        {modifier(kShiftL, kFlagFn | kFlagShift), false},
        {modifier(kShiftL, kFlagFn), false},
        {modifier(kFnCode, 0), false}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"a key without a name presses a matching modifier-only hotkey; with Fn it passes untouched",
       {"ctrl", "fn"},
       {{down(0x34, kFlagFn), false},
        {up(0x34, kFlagFn), false},
        {down(0x34, kFlagControl), true},
        {up(0x34, kFlagControl), true}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"left and right clicks count only with a modifier held, and are never swallowed",
       {"MouseLeft", "shift+MouseRight"},
       {{mouse(KeyEventKind::LeftMouseDown, 0), false},
        {mouse(KeyEventKind::LeftMouseUp, 0), false},
        {mouse(KeyEventKind::RightMouseDown, kFlagShift), false},
        {mouse(KeyEventKind::RightMouseUp, kFlagShift), false}},
       {{1, HotkeyState::Pressed}, {1, HotkeyState::Released}}},
      {"middle and side buttons count without modifiers; other buttons are ignored",
       {"MouseMiddle", "MouseX2"},
       {{mouse(KeyEventKind::OtherMouseDown, 0, 2), false},
        {mouse(KeyEventKind::OtherMouseDown, 0, 4), false},
        {mouse(KeyEventKind::OtherMouseDown, 0, 7), false},
        {mouse(KeyEventKind::OtherMouseUp, 0, 2), false},
        {mouse(KeyEventKind::OtherMouseUp, 0, 4), false}},
       {{0, HotkeyState::Pressed}, {1, HotkeyState::Pressed}, {0, HotkeyState::Released},
        {1, HotkeyState::Released}}},
      {"caps lock is pressed while its lock is on",
       {"capslock"},
       {{modifier(kCaps, kFlagCapsLock), true}, {down(kA, kFlagCapsLock), false}, {modifier(kCaps, 0), true}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
      {"a missed modifier release is repaired by the next key event's flags",
       {"shift+K"},
       {{modifier(kShiftL, kFlagShift), false},
        {down(kK, 0), false},
        {up(kK, 0), false},
        {down(kK, kFlagShift), true},
        {up(kK, kFlagShift), true}},
       {{0, HotkeyState::Pressed}, {0, HotkeyState::Released}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh layer per case, so no held key, registration or recorded event carries over from the
    // script before.
    Layer layer;
    std::vector<HotkeyId> ids;
    for (const auto& text : c.hotkeys) {
      auto hotkey = parse_hotkey(text);
      // A fatal failure here ends the whole test, leaving the remaining cases unrun; value() on
      // the next lines needs a successful result.
      ASSERT_TRUE(hotkey.ok()) << text;
      auto id = layer.manager().register_hotkey(hotkey.value());
      ASSERT_TRUE(id.ok()) << text;
      ids.push_back(id.value());
    }
    std::vector<KeyEvent> events;
    std::vector<HandledKeyEvent> expected_handled;
    for (const auto& step : c.steps) {
      events.push_back(step.event);
      expected_handled.push_back({step.event, step.swallowed});
    }
    std::vector<HotkeyEvent> expected_events;
    // Turns the positions used in the table into the ids handed out above.
    for (const auto& e : c.events) expected_events.push_back({ids[e.hotkey], e.state});

    // Must come before handled() is read: run() pushes the script and returns once the marker has
    // come through, by which time the tap has decided on every script event.
    EXPECT_EQ(layer.run(events), expected_events);
    auto handled = layer.source().handled();
    // The source also records the marker's own events after the script's, so the tail is cut off
    // before comparing. The size is checked first because resize() would pad a list that is too
    // short with default entries.
    ASSERT_GE(handled.size(), expected_handled.size());
    handled.resize(expected_handled.size());
    EXPECT_EQ(handled, expected_handled);
  }
}

// Ids count up from 0 in order of registration, and a refused registration uses none up.
// Shift+Cmd+K gets 0, its duplicate is refused, cmd gets 1 and lcmd 2, so the last registration
// must get 3; had the duplicate taken an id, it would be 4.
TEST(HotkeyTap, RegistrationIdsAndErrors) {
  Layer layer;
  auto& manager = layer.manager();
  const Hotkey shift_cmd_k{modifier::kShift | modifier::kCommand, Key::K};
  auto first = manager.register_hotkey(shift_cmd_k);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), 0u);
  auto twice = manager.register_hotkey(shift_cmd_k);
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(hotkey_error_display(twice.error()), "Hotkey already registered: Shift+Cmd+K (id: HotkeyId(0))");
  // cmd and lcmd are different hotkeys.
  EXPECT_TRUE(manager.register_hotkey(Hotkey{modifier::kCommand, std::nullopt}).ok());
  EXPECT_TRUE(manager.register_hotkey(Hotkey{modifier::kCmdLeft, std::nullopt}).ok());

  auto missing = manager.unregister_hotkey(7);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(hotkey_error_display(missing.error()), "Hotkey with id HotkeyId(7) not found");
  // Ids are never reused.
  EXPECT_TRUE(manager.unregister_hotkey(0).ok());
  // Unregistering frees the combination: the same hotkey that was refused as a duplicate above is
  // accepted now.
  auto again = manager.register_hotkey(shift_cmd_k);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), 3u);
}

TEST(HotkeyTap, TheTapIsToldWhichCombinationsItCanKeepBack) {
  Layer layer;
  // Six hotkeys go in and three are expected back: fn and ctrl have no key, and ctrl+MouseLeft has
  // a button in place of one. The expected list follows the order of registration, since comparing
  // vectors is sensitive to order.
  for (const char* text : {"shift+command+K", "fn", "ctrl", "ctrl+MouseLeft", "fn+A", "lalt+F12"}) {
    ASSERT_TRUE(layer.manager().register_hotkey(parse_hotkey(text).value()).ok()) << text;
  }
  // Modifier-only hotkeys and mouse buttons cannot be grabbed; Fn with a key
  // can (the tap decides per press whether the keys held match). Left Alt
  // names one side: right Alt with F12 is not the combination.
  const std::vector<platform::SwallowedKey> expected = {
      {kFlagShift | kFlagCommand, kK}, {kFlagFn, kA}, {platform::kFlagOption, 0x6F, true}};
  // The list may reach the source only after register_hotkey has returned, so it is polled. On a
  // timeout the loop just ends, and the expectation after it prints the list as it last stood.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (layer.source().swallowed_keys() != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(layer.source().swallowed_keys(), expected);
}

TEST(HotkeyTap, CreationFailures) {
  auto source = std::make_shared<FakeKeySource>();
  auto trust = std::make_shared<FakeAccessibilityTrust>();

  // Untrusted: no tap is opened.
  trust->set(false);
  auto untrusted = HotkeyManager::create(source, trust);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(hotkey_error_display(untrusted.error()),
            "Accessibility permission not granted. Please enable it in System Settings > Privacy & Security > "
            "Accessibility");
  // Checked on the source itself, since the error text alone would not show whether a tap had been
  // left open.
  EXPECT_EQ(source->open_taps(), 0u);

  // Trust is given back first, so that the second failure can only come from opening the tap. The
  // source's own text must appear after the fixed prefix.
  trust->set(true);
  source->fail_open("cannot open the X display");
  auto no_tap = HotkeyManager::create(source, trust);
  ASSERT_FALSE(no_tap.ok());
  EXPECT_EQ(hotkey_error_display(no_tap.error()), "Failed to create event tap: cannot open the X display");
}

TEST(HotkeyTap, DroppingTheManagerClosesTheTap) {
  auto source = std::make_shared<FakeKeySource>();
  auto created = HotkeyManager::create(source, std::make_shared<FakeAccessibilityTrust>());
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(source->open_taps(), 1u);
  // Destroys the manager. The count is read straight afterwards without polling, so the tap has to
  // be closed by the time the destructor returns. The test's own pointer keeps the source alive
  // for that last look.
  created.value().reset();
  EXPECT_EQ(source->open_taps(), 0u);
}

}  // namespace
}  // namespace talvero::hotkeys
