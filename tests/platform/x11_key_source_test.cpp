// The X11 key source on a private X server (keys sent by XTest keycode): the
// macOS-model events it reports, the grabbed presses it keeps from a focused
// window of another process or replays to it, keeping paused, a grab that
// another client holds first, releases the server never reported, keys posted while a kept
// press holds the keyboard, and its wake-up; the
// trust check; and the X error router that keeps a refused grab from ending
// the process.

#include "platform/linux/x11_key_source.h"
#include "platform/linux/xcb_key_sender.h"

// Before Xlib, whose macros (None, Status) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "key_target_process.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x11_key_tap.h"
#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace talvero::platform::linux_x11 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using talvero::testing::Keyboard;
using talvero::testing::KeyTarget;

constexpr unsigned kRightControl = 105, kShiftLeft = 50, kSuperLeft = 133, kKeyK = 45, kKeyA = 38, kKeyZ = 52;
constexpr std::uint16_t kMacK = 0x28, kMacA = 0x00, kMacZ = 0x06, kMacShiftLeft = 0x38, kMacFn = 0x3F;
constexpr auto kWait = 10s;

bool has_display() { return DisplayPtr(XOpenDisplay(nullptr)) != nullptr; }

using Keep = std::function<bool(const KeyEvent&)>;

// Runs the tap until `done` holds for the events reported so far; `keep`
// answers for each event whether it is kept from the application.
template <class Done>
std::vector<KeyEvent> collect(KeyTap& tap, Done done, const Keep& keep = [](const KeyEvent&) { return false; }) {
  std::vector<KeyEvent> events;
  const auto deadline = Clock::now() + kWait;
  while (!done(events) && Clock::now() < deadline) {
    tap.run_slice(100ms, [&](const KeyEvent& event) {
      events.push_back(event);
      return keep(event);
    });
  }
  return events;
}

bool has_key(const std::vector<KeyEvent>& events, KeyEventKind kind, std::uint16_t code) {
  return std::any_of(events.begin(), events.end(),
                     [&](const KeyEvent& e) { return e.kind == kind && e.key_code == code; });
}

void shift_super_k(Keyboard& keyboard) {
  keyboard.press(kShiftLeft);
  keyboard.press(kSuperLeft);
  keyboard.tap(kKeyK);
  keyboard.release(kSuperLeft);
  keyboard.release(kShiftLeft);
}

class X11KeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_display()) GTEST_SKIP() << "no X display";
    auto opened = X11KeySource().open_tap();
    ASSERT_TRUE(opened.ok()) << opened.error();
    tap_ = std::move(opened).value();
  }
  // `tap`: on connections of the test's own, with a focused window; `keycode`
  // is pressed and released while the tap's listening connection itself
  // grabs it, so the tap reports the press (`press`) and the server drops
  // the release for it.
  void lose_release(unsigned keycode, const KeyEvent& press, std::unique_ptr<KeyTap>& tap) {
    ASSERT_TRUE(target_.start());
    DisplayPtr listen(XOpenDisplay(nullptr));
    DisplayPtr grab(XOpenDisplay(nullptr));
    ASSERT_TRUE(listen && grab);
    Display* listening = listen.get();
    auto opened = open_x11_tap(std::move(listen), std::move(grab));
    ASSERT_TRUE(opened.ok()) << opened.error();
    tap = std::move(opened).value();

    Window root = DefaultRootWindow(listening);
    XGrabKey(listening, static_cast<int>(keycode), AnyModifier, root, True, GrabModeAsync, GrabModeAsync);
    XSync(listening, False);
    keyboard_.press(keycode);
    ASSERT_EQ(collect(*tap, [](const auto& e) { return !e.empty(); }), std::vector<KeyEvent>{press});
    keyboard_.release(keycode);
    XUngrabKey(listening, static_cast<int>(keycode), AnyModifier, root);
    XSync(listening, False);
  }

  std::unique_ptr<KeyTap> tap_;
  Keyboard keyboard_;
  KeyTarget target_;
};

// Right Control plays Fn; the server's Control state while it is down must
// not reach the flags, or a later Right Control alone would not be "Fn".
TEST_F(X11KeySourceTest, RightControlIsTheFnKeyAndNeverControl) {
  keyboard_.tap(kRightControl);
  keyboard_.press(kRightControl);
  keyboard_.tap(kKeyA);
  keyboard_.release(kRightControl);
  keyboard_.tap(kRightControl);
  auto events = collect(*tap_, [](const auto& e) { return e.size() >= 8; });
  const std::vector<KeyEvent> expected = {
      {KeyEventKind::FlagsChanged, 0x3F, kFlagFn, 0, false}, {KeyEventKind::FlagsChanged, 0x3F, 0, 0, false},
      {KeyEventKind::FlagsChanged, 0x3F, kFlagFn, 0, false}, {KeyEventKind::KeyDown, kMacA, kFlagFn, 0, false},
      {KeyEventKind::KeyUp, kMacA, kFlagFn, 0, false},       {KeyEventKind::FlagsChanged, 0x3F, 0, 0, false},
      {KeyEventKind::FlagsChanged, 0x3F, kFlagFn, 0, false}, {KeyEventKind::FlagsChanged, 0x3F, 0, 0, false},
  };
  EXPECT_EQ(events, expected);
}

// A grabbed press that may not be its combination (the grab's Control
// stands for Right Control, our Fn, too) goes by the handler's answer to its
// raw event: kept, it reaches only us; not kept, the focused window gets it,
// in order with the keys around it.
TEST_F(X11KeySourceTest, AGrabbedPressIsKeptOrReplayedByTheHandlersAnswer) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "replayed");
    KeyTarget target;
    ASSERT_TRUE(target.start());
    tap_->set_swallowed({{kFlagFn, kMacK}});
    keyboard_.press(kRightControl);
    keyboard_.tap(kKeyK);
    keyboard_.release(kRightControl);
    keyboard_.tap(kKeyZ);
    // The release of K arrives too: the grab is not on the listening connection.
    auto events = collect(
        *tap_, [](const auto& e) { return has_key(e, KeyEventKind::KeyUp, kMacZ); },
        [keep](const KeyEvent& e) { return keep && e.kind == KeyEventKind::KeyDown && e.key_code == kMacK; });
    EXPECT_TRUE(has_key(events, KeyEventKind::KeyDown, kMacK));
    EXPECT_TRUE(has_key(events, KeyEventKind::KeyUp, kMacK));
    ASSERT_TRUE(target.wait_for_line("release " + std::to_string(kKeyZ)));
    std::vector<std::string> expected{"press 105"};
    if (!keep) expected.insert(expected.end(), {"press 45", "release 45"});
    expected.insert(expected.end(), {"release 105", "press 52", "release 52"});
    EXPECT_EQ(target.key_lines(), expected);
  }
}

// A grab that can only take its own combination does not wait for the
// handler (it never freezes the keyboard): its press is kept whatever the
// answer.
TEST_F(X11KeySourceTest, AGrabThatOnlyTakesItsCombinationIsAlwaysKept) {
  KeyTarget target;
  ASSERT_TRUE(target.start());
  tap_->set_swallowed({{kFlagShift | kFlagCommand, kMacK}});
  shift_super_k(keyboard_);
  keyboard_.tap(kKeyZ);
  auto events = collect(*tap_, [](const auto& e) { return has_key(e, KeyEventKind::KeyUp, kMacZ); });
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyDown, kMacK));
  ASSERT_TRUE(target.wait_for_line("release " + std::to_string(kKeyZ)));
  const std::vector<std::string> expected{"press 50", "press 133", "release 133", "release 50", "press 52",
                                          "release 52"};
  EXPECT_EQ(target.key_lines(), expected);
}

// While a page records a new shortcut, the source's keeping is paused: no
// grab is held, so the combinations reach the focused window whole even when
// the handler answers "keep"; resumed, they are kept again.
TEST_F(X11KeySourceTest, WhileKeepingIsPausedEveryKeyReachesTheFocusedWindow) {
  X11KeySource source;
  auto opened = source.open_tap();
  ASSERT_TRUE(opened.ok()) << opened.error();
  std::unique_ptr<KeyTap> tap = std::move(opened).value();
  // One grab that waits for the handler (Fn+A) and one that never does.
  tap->set_swallowed({{kFlagShift | kFlagCommand, kMacK}, {kFlagFn, kMacA}});
  const Keep keep_all = [](const KeyEvent&) { return true; };
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused" : "resumed");
    KeyTarget target;
    ASSERT_TRUE(target.start());
    source.pause_keeping(paused);
    // The tap was woken and takes the change up in its next slice.
    tap->run_slice(100ms, keep_all);
    shift_super_k(keyboard_);
    keyboard_.press(kRightControl);
    keyboard_.tap(kKeyA);
    keyboard_.release(kRightControl);
    keyboard_.tap(kKeyZ);
    collect(*tap, [](const auto& e) { return has_key(e, KeyEventKind::KeyUp, kMacZ); }, keep_all);
    ASSERT_TRUE(target.wait_for_line("release " + std::to_string(kKeyZ)));
    std::vector<std::string> expected{"press 50", "press 133"};
    if (paused) expected.insert(expected.end(), {"press 45", "release 45"});
    expected.insert(expected.end(), {"release 133", "release 50", "press 105"});
    if (paused) expected.insert(expected.end(), {"press 38", "release 38"});
    expected.insert(expected.end(), {"release 105", "press 52", "release 52"});
    EXPECT_EQ(target.key_lines(), expected);
  }
}

TEST_F(X11KeySourceTest, AGrabHeldByAnotherClientLeavesTheKeysReported) {
  DisplayPtr other(XOpenDisplay(nullptr));
  ASSERT_TRUE(other);
  Window root = DefaultRootWindow(other.get());
  XGrabKey(other.get(), kKeyK, ShiftMask | Mod4Mask, root, True, GrabModeAsync, GrabModeAsync);
  XSync(other.get(), False);

  // Refused with BadAccess; the process goes on.
  tap_->set_swallowed({{kFlagShift | kFlagCommand, kMacK}});
  shift_super_k(keyboard_);
  auto events = collect(*tap_, [](const auto& e) { return e.size() >= 6; });
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyDown, kMacK));
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyUp, kMacK));
}

// A Shift release the listening connection never got (the server drops raw
// events for a client while that client's own grab holds the key) must not
// leave Shift held: the next press would match only Shift combinations.
TEST_F(X11KeySourceTest, AReleaseLostToAGrabElsewhereIsRepairedBeforeTheNextPress) {
  std::unique_ptr<KeyTap> tap;
  ASSERT_NO_FATAL_FAILURE(
      lose_release(kShiftLeft, {KeyEventKind::FlagsChanged, kMacShiftLeft, kFlagShift, 0, false}, tap));

  keyboard_.tap(kKeyK);
  auto events = collect(*tap, [](const auto& e) { return has_key(e, KeyEventKind::KeyUp, kMacK); });
  const std::vector<KeyEvent> expected = {{KeyEventKind::FlagsChanged, kMacShiftLeft, 0, 0, false},
                                          {KeyEventKind::KeyDown, kMacK, 0, 0, false},
                                          {KeyEventKind::KeyUp, kMacK, 0, 0, false}};
  EXPECT_EQ(events, expected);
}

// The same for Right Control (Fn) pressed again on its own: the server's key
// state cannot tell that its release was lost (the key is down again when
// the press is read), but a modifier does not repeat, so a press of one
// believed held stands for its lost release and a new press. Without that,
// this press would report nothing and the Fn shortcut would not start.
TEST_F(X11KeySourceTest, ALostReleaseOfFnIsRepairedAtItsNextPress) {
  std::unique_ptr<KeyTap> tap;
  ASSERT_NO_FATAL_FAILURE(
      lose_release(kRightControl, {KeyEventKind::FlagsChanged, kMacFn, kFlagFn, 0, false}, tap));

  keyboard_.press(kRightControl);
  keyboard_.release(kRightControl);
  auto events = collect(*tap, [](const auto& e) { return e.size() >= 3; });
  const std::vector<KeyEvent> expected = {{KeyEventKind::FlagsChanged, kMacFn, 0, 0, false},
                                          {KeyEventKind::FlagsChanged, kMacFn, kFlagFn, 0, false},
                                          {KeyEventKind::FlagsChanged, kMacFn, 0, 0, false}};
  EXPECT_EQ(events, expected);
}

// A kept press's grab holds the whole keyboard until its key comes up, and
// keys posted meanwhile would go to that grab. The sender waits a while for
// the key, then has the tap that holds the grab end it; the paste reaches
// the focused window, and nothing of the held key does.
TEST_F(X11KeySourceTest, KeysPostedWhileAKeptKeyIsHeldReachTheFocusedWindowAlone) {
  KeyTarget target;
  ASSERT_TRUE(target.start());
  auto held = std::make_shared<HeldGrab>();
  auto opened = X11KeySource(held).open_tap();
  ASSERT_TRUE(opened.ok()) << opened.error();
  std::unique_ptr<KeyTap> tap = std::move(opened).value();
  tap->set_swallowed({{kFlagShift | kFlagCommand, kMacK}});
  // The application has a second tap on the same keys, opened later and
  // holding no grab: only the tap whose grab holds the keyboard can post.
  auto other_opened = X11KeySource(held).open_tap();
  ASSERT_TRUE(other_opened.ok()) << other_opened.error();
  std::unique_ptr<KeyTap> other_tap = std::move(other_opened).value();

  std::atomic<bool> k_down = false;
  std::atomic<int> slices = 0;
  std::jthread tap_thread([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      tap->run_slice(100ms, [&](const KeyEvent& e) {
        const bool is_k = e.kind == KeyEventKind::KeyDown && e.key_code == kMacK;
        if (is_k) k_down = true;
        return is_k;
      });
      ++slices;
    }
  });
  auto wait_until = [](const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kWait;
    while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return condition();
  };

  keyboard_.press(kShiftLeft);
  keyboard_.press(kSuperLeft);
  keyboard_.press(kKeyK);
  keyboard_.release(kSuperLeft);
  keyboard_.release(kShiftLeft);
  ASSERT_TRUE(wait_until([&] { return k_down.load(); }));
  // The slice that saw K's press has ended: the tap knows its grab is held.
  const int seen = slices;
  ASSERT_TRUE(wait_until([&] { return slices > seen + 3; }));

  {
    linux_xcb::XcbKeySender sender(held);
    auto events = sender.open();
    ASSERT_TRUE(events.ok()) << events.error();
    const ShortcutKey control[] = {ShortcutKey::Modifier};
    ChordOutcome outcome = events.value()->post_chord(control, ShortcutKey::V);
    EXPECT_TRUE(outcome.press && outcome.key && outcome.release);
  }
  ASSERT_TRUE(target.wait_for_line("release 37")) << ::testing::PrintToString(target.key_lines());
  keyboard_.release(kKeyK);
  // Once the tap has read K's release, nothing keeps the keyboard: Z goes to the window.
  const int released = slices;
  ASSERT_TRUE(wait_until([&] { return slices > released + 2; }));
  keyboard_.tap(kKeyZ);
  ASSERT_TRUE(target.wait_for_line("release 52"));
  // Nothing of K reaches the window: the tap held the keyboard until K was up.
  const std::vector<std::string> expected{"press 50",   "press 133", "press 37",  "press 55",
                                          "release 55", "release 37", "press 52", "release 52"};
  EXPECT_EQ(target.key_lines(), expected);
}

// The tap sleeps with no time limit; its waker, from another thread, ends the wait.
TEST_F(X11KeySourceTest, TheWakerEndsAWaitWithNoTimeLimit) {
  TapWaker wake = tap_->waker();
  auto waiting = std::async(std::launch::async, [this] {
    tap_->run_slice(kUntilWoken, [](const KeyEvent&) { return false; });
  });
  wake();
  EXPECT_EQ(waiting.wait_for(kWait), std::future_status::ready);
}

bool server_has_xtest() {
  DisplayPtr display(XOpenDisplay(nullptr));
  int event = 0, error = 0, major = 0, minor = 0;
  return display && XTestQueryExtension(display.get(), &event, &error, &major, &minor);
}

TEST(X11AccessibilityTrust, TrustedWithXInputAndXTestAndNeverWithoutADisplay) {
  if (!has_display()) GTEST_SKIP() << "no X display";
  if (!server_has_xtest()) GTEST_SKIP() << "a server without XTEST";
  EXPECT_TRUE(X11AccessibilityTrust().is_trusted());
  testing::ScopedEnv no_display("DISPLAY", nullptr);
  EXPECT_FALSE(X11AccessibilityTrust().is_trusted());
}

// Run on a server started without XTEST.
TEST(X11AccessibilityTrust, UntrustedWithoutXTest) {
  if (!has_display()) GTEST_SKIP() << "no X display";
  if (server_has_xtest()) GTEST_SKIP() << "the server has XTEST";
  EXPECT_FALSE(X11AccessibilityTrust().is_trusted());
}

int other_errors = 0;
int count_error(Display*, XErrorEvent*) {
  ++other_errors;
  return 0;
}

TEST(XErrorRouter, RecordsForConnectionsThatAskAndHandsOnTheRest) {
  if (!has_display()) GTEST_SKIP() << "no X display";
  // The handler in place before the router, as GDK's would be.
  XSetErrorHandler(count_error);
  DisplayPtr captured(XOpenDisplay(nullptr));
  DisplayPtr other(XOpenDisplay(nullptr));
  ASSERT_TRUE(captured && other);
  const Window missing = 0x7ffffff;
  {
    XErrorCapture capture(captured.get());
    XMapWindow(captured.get(), missing);
    XSync(captured.get(), False);
    auto errors = capture.take();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error_code, BadWindow);
    EXPECT_TRUE(capture.take().empty());
    EXPECT_EQ(other_errors, 0);

    XMapWindow(other.get(), missing);
    XSync(other.get(), False);
    EXPECT_EQ(other_errors, 1);
  }
  // Once the capture ends, the connection's errors go on to the previous handler.
  XMapWindow(captured.get(), missing);
  XSync(captured.get(), False);
  EXPECT_EQ(other_errors, 2);
}

}  // namespace
}  // namespace talvero::platform::linux_x11
