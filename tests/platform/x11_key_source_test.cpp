// The X11 key source on a private X server (keys sent by XTest keycode): the
// macOS-model events it reports, the combinations it keeps from a focused
// window of another process, a grab that another client holds first; the
// trust check; and the X error router that keeps a refused grab from ending
// the process.

#include "platform/linux/x11_key_source.h"

// Before Xlib, whose macros (None, Status) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework_services/scoped_env.h"
#include "platform/linux/x11_accessibility_trust.h"
#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"
#include "util/unique_fd.h"

namespace talvero::platform::linux_x11 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRightControl = 105, kShiftLeft = 50, kSuperLeft = 133, kKeyK = 45, kKeyA = 38, kKeyZ = 52;
constexpr std::uint16_t kMacK = 0x28, kMacA = 0x00, kMacZ = 0x06;
constexpr auto kWait = 10s;

bool has_display() { return DisplayPtr(XOpenDisplay(nullptr)) != nullptr; }

// Sends keys by keycode through XTest on a connection of its own.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  void press(unsigned keycode) { send(keycode, True); }
  void release(unsigned keycode) { send(keycode, False); }
  void tap(unsigned keycode) {
    press(keycode);
    release(keycode);
  }
  void shift_super_k() {
    press(kShiftLeft);
    press(kSuperLeft);
    tap(kKeyK);
    release(kSuperLeft);
    release(kShiftLeft);
  }

 private:
  void send(unsigned keycode, Bool down) {
    XTestFakeKeyEvent(display_.get(), keycode, down, CurrentTime);
    XSync(display_.get(), False);
  }
  DisplayPtr display_;
};

// Runs the tap until `done` holds for the events reported so far.
template <class Done>
std::vector<KeyEvent> collect(KeyTap& tap, Done done) {
  std::vector<KeyEvent> events;
  const auto deadline = Clock::now() + kWait;
  while (!done(events) && Clock::now() < deadline) {
    tap.run_slice(100ms, [&](const KeyEvent& event) {
      events.push_back(event);
      return false;
    });
  }
  return events;
}

bool has_key(const std::vector<KeyEvent>& events, KeyEventKind kind, std::uint16_t code) {
  return std::any_of(events.begin(), events.end(),
                     [&](const KeyEvent& e) { return e.kind == kind && e.key_code == code; });
}

// The focus window of another process, whose report lines are read here.
class KeyTarget {
 public:
  bool start() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      close(to_child[1]);
      close(from_child[0]);
      execl(TALVERO_KEY_TARGET, TALVERO_KEY_TARGET, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_.reset(to_child[1]);
    output_.reset(from_child[0]);
    return pid_ > 0 && wait_for_line("focus");
  }
  ~KeyTarget() {
    input_.reset();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool wait_for_line(const std::string& wanted) {
    const auto deadline = Clock::now() + kWait;
    while (std::find(lines_.begin(), lines_.end(), wanted) == lines_.end()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) return false;
      pollfd fd{output_.get(), POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      ssize_t n = read(output_.get(), buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          lines_.push_back(partial_);
          partial_.clear();
        } else {
          partial_ += buffer[i];
        }
      }
    }
    return true;
  }
  bool received(unsigned keycode) const {
    return std::find(lines_.begin(), lines_.end(), "press " + std::to_string(keycode)) != lines_.end();
  }

 private:
  pid_t pid_ = -1;
  util::UniqueFd input_, output_;
  std::vector<std::string> lines_;
  std::string partial_;
};

class X11KeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_display()) GTEST_SKIP() << "no X display";
    auto opened = X11KeySource().open_tap();
    ASSERT_TRUE(opened.ok()) << opened.error();
    tap_ = std::move(opened).value();
  }
  std::unique_ptr<KeyTap> tap_;
  Keyboard keyboard_;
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

TEST_F(X11KeySourceTest, ASwallowedCombinationNeverReachesTheFocusedWindow) {
  KeyTarget target;
  ASSERT_TRUE(target.start());
  tap_->set_swallowed({{kFlagShift | kFlagCommand, kMacK}});
  keyboard_.shift_super_k();
  keyboard_.tap(kKeyZ);
  // The release of K arrives too: the grab is not on the listening connection.
  auto events = collect(*tap_, [](const auto& e) { return has_key(e, KeyEventKind::KeyUp, kMacZ); });
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyDown, kMacK));
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyUp, kMacK));
  ASSERT_TRUE(target.wait_for_line("press " + std::to_string(kKeyZ)));
  EXPECT_TRUE(target.received(kShiftLeft));
  EXPECT_TRUE(target.received(kSuperLeft));
  EXPECT_FALSE(target.received(kKeyK));
}

TEST_F(X11KeySourceTest, AGrabHeldByAnotherClientLeavesTheKeysReported) {
  DisplayPtr other(XOpenDisplay(nullptr));
  ASSERT_TRUE(other);
  Window root = DefaultRootWindow(other.get());
  XGrabKey(other.get(), kKeyK, ShiftMask | Mod4Mask, root, True, GrabModeAsync, GrabModeAsync);
  XSync(other.get(), False);

  // Refused with BadAccess; the process goes on.
  tap_->set_swallowed({{kFlagShift | kFlagCommand, kMacK}});
  keyboard_.shift_super_k();
  auto events = collect(*tap_, [](const auto& e) { return e.size() >= 6; });
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyDown, kMacK));
  EXPECT_TRUE(has_key(events, KeyEventKind::KeyUp, kMacK));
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
