// The shortcut on a real X11 desktop (a private Xvfb with openbox, keys sent
// by XTest keycode, a focused window of another process that logs its keys):
// the hotkey layer keeps exactly the combination it stands for, and the
// shortcut manager takes up a stored change without polling.

#include "shortcut/hotkey_layer.h"

// Before Xlib, whose macros (None, Status) clash with their names.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hotkeys/hotkey_parser.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/linux/x11_key_source.h"
#include "shortcut/shortcut_manager.h"
#include "shortcut/shortcut_setting.h"
#include "store/store_cells.h"
#include "support/wait_for.h"

#include <X11/Xlib.h>

#include "key_target_process.h"
#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace talvero::shortcut {
namespace {

using platform::linux_x11::DisplayPtr;
using talvero::testing::Keyboard;
using talvero::testing::KeyTarget;
using talvero::testing::wait_for;

constexpr unsigned kRightControl = 105, kLeftControl = 37, kShiftLeft = 50, kKeyA = 38, kKeyK = 45, kKeyZ = 52,
                   kKeyX = 53, kKeyC = 54, kKeyV = 55, kF12 = 96;

std::shared_ptr<platform::KeySource> x11_source() { return std::make_shared<platform::linux_x11::X11KeySource>(); }

// True once another client is refused the grab: the combination is grabbed.
// The probe holds the server meanwhile, so its own short grab never makes
// the tap's grab fail.
bool grabbed(unsigned keycode, unsigned modifiers) {
  DisplayPtr probe(XOpenDisplay(nullptr));
  if (!probe) return false;
  platform::linux_x11::XErrorCapture errors(probe.get());
  Window root = DefaultRootWindow(probe.get());
  XGrabServer(probe.get());
  XGrabKey(probe.get(), static_cast<int>(keycode), modifiers, root, True, GrabModeAsync, GrabModeAsync);
  XSync(probe.get(), False);
  const bool refused = !errors.take().empty();
  if (!refused) XUngrabKey(probe.get(), static_cast<int>(keycode), modifiers, root);
  XUngrabServer(probe.get());
  XSync(probe.get(), False);
  return refused;
}

class ShortcutKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayPtr(XOpenDisplay(nullptr))) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(target_.start());
  }

  // Keys typed by the test; the window's lines once the last key's release
  // reached it (a key typed only there).
  std::vector<std::string> typed(const std::vector<std::pair<unsigned, bool>>& keys) {
    for (const auto& [keycode, down] : keys) down ? keyboard_.press(keycode) : keyboard_.release(keycode);
    const unsigned last = keys.back().first;
    EXPECT_TRUE(target_.wait_for_line("release " + std::to_string(last)));
    return target_.key_lines();
  }

  KeyTarget target_;
  Keyboard keyboard_;
};

using Keys = std::vector<std::pair<unsigned, bool>>;
Keys tap(unsigned keycode) { return {{keycode, true}, {keycode, false}}; }
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The layer's events up to the press of the marker hotkey (F12), which is
// typed after everything else.
std::vector<HotkeyRegistry::Event> events_before_marker(HotkeyRegistry& registry, hotkeys::HotkeyId marker) {
  std::vector<HotkeyRegistry::Event> events;
  bool marked = false;
  EXPECT_TRUE(wait_for([&] {
    while (auto event = registry.try_recv_hotkey_event()) {
      if (event->id == marker) marked = true;
      if (!marked) events.push_back(*event);
    }
    return marked;
  }));
  return events;
}

hotkeys::HotkeyId register_text(HotkeyRegistry& registry, const std::string& text) {
  auto hotkey = hotkeys::parse_hotkey(text);
  EXPECT_TRUE(hotkey) << text;
  auto id = registry.register_hotkey(hotkey.value());
  EXPECT_TRUE(id) << id.error();
  return id.value();
}

std::vector<std::pair<hotkeys::HotkeyId, bool>> flat(const std::vector<HotkeyRegistry::Event>& events) {
  std::vector<std::pair<hotkeys::HotkeyId, bool>> out;
  for (const auto& event : events) out.emplace_back(event.id, event.pressed);
  return out;
}

// Fn+A held with a repeat: the focused window gets neither A's presses nor
// its release (a Control+A there selects everything), only the keys around.
// Control+Shift+K: Right Control (our Fn) with Shift+K is not the shortcut and
// reaches the window; Left Control with Shift+K is kept and starts it.
TEST_F(ShortcutKeysTest, AShortcutKeepsExactlyItsOwnCombination) {
  auto started = start_hotkey_layer(x11_source(), std::make_shared<platform::fake::FakeAccessibilityTrust>());
  ASSERT_TRUE(started) << started.error();
  HotkeyRegistry& registry = *started.value();
  const auto fn_a = register_text(registry, "fn+A");
  const auto ctrl_shift_k = register_text(registry, "ctrl+shift+K");
  const auto marker = register_text(registry, "F12");
  ASSERT_TRUE(wait_for([] { return grabbed(kKeyA, ControlMask) && grabbed(kKeyK, ControlMask | ShiftMask); }));
  ASSERT_TRUE(wait_for([] { return grabbed(kF12, 0); }));

  const Keys fn_a_held = Keys{{kRightControl, true}, {kKeyA, true}, {kKeyA, true}, {kKeyA, false}} +
                         Keys{{kRightControl, false}};
  const Keys right_ctrl_shift_k =
      Keys{{kRightControl, true}, {kShiftLeft, true}} + tap(kKeyK) + Keys{{kShiftLeft, false}, {kRightControl, false}};
  const Keys left_ctrl_shift_k =
      Keys{{kLeftControl, true}, {kShiftLeft, true}} + tap(kKeyK) + Keys{{kShiftLeft, false}, {kLeftControl, false}};
  auto lines = typed(tap(kKeyZ) + fn_a_held + tap(kKeyX) + right_ctrl_shift_k + tap(kKeyC) + left_ctrl_shift_k +
                     tap(kKeyV));
  const std::vector<std::string> expected{
      "press 52", "release 52",                                                     // z
      "press 105", "release 105",                                                   // Fn+A, A kept
      "press 53", "release 53",                                                     // x
      "press 105", "press 50", "press 45", "release 45", "release 50", "release 105",  // replayed
      "press 54", "release 54",                                                     // c
      "press 37", "press 50", "release 50", "release 37",                          // K kept
      "press 55", "release 55",                                                     // v
  };
  EXPECT_EQ(lines, expected);

  keyboard_.press(kF12);
  keyboard_.release(kF12);
  const std::vector<std::pair<hotkeys::HotkeyId, bool>> hotkey_events{
      {fn_a, true}, {fn_a, false}, {ctrl_shift_k, true}, {ctrl_shift_k, false}};
  EXPECT_EQ(flat(events_before_marker(registry, marker)), hotkey_events);
}

// The manager registers a stored change at once (it sleeps otherwise): the
// new combination is grabbed and pressing it reaches the dispatcher.
TEST_F(ShortcutKeysTest, AStoredShortcutChangeTakesEffectOnTheDesktop) {
  store::StoreCells store;
  std::mutex mutex;
  std::vector<bool> dispatched;
  ShortcutManagerDeps deps;
  deps.start_hotkey_layer = [](std::function<void()> on_events) {
    return start_hotkey_layer(x11_source(), std::make_shared<platform::fake::FakeAccessibilityTrust>(),
                              std::move(on_events));
  };
  deps.read_hotkey_text = [&] { return shortcut_to_hotkey_text(read_shortcut_setting(store)); };
  deps.watch_settings = [&](util::ChangeNotifier::Listener changed) {
    return store.settings_changed.subscribe(std::move(changed));
  };
  deps.dispatch = [&](bool pressed) -> util::Result<void> {
    std::lock_guard lock(mutex);
    dispatched.push_back(pressed);
    return {};
  };
  std::stop_source stop;
  auto ended = std::async(std::launch::async, [&] { run_shortcut_manager(deps, stop.get_token()); });

  store.record.with([](store::StoredAppData& record) { record.settings["shortcut"] = "Ctrl+Shift+K"; });
  store.settings_changed.notify();
  EXPECT_TRUE(wait_for([] { return grabbed(kKeyK, ControlMask | ShiftMask); }));
  auto lines = typed(Keys{{kLeftControl, true}, {kShiftLeft, true}} + tap(kKeyK) +
                     Keys{{kShiftLeft, false}, {kLeftControl, false}});
  EXPECT_EQ(lines, (std::vector<std::string>{"press 37", "press 50", "release 50", "release 37"}));
  EXPECT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return dispatched.size() >= 2;
  }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(dispatched, (std::vector<bool>{true, false}));
  }
  stop.request_stop();
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace talvero::shortcut
