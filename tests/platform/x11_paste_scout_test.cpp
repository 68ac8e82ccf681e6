// The paste scout on a private X server: selections owned by another
// connection (a thread here plays the other application), read over the
// scout's own connection, and the changes its watch must notice.

#include <gtest/gtest.h>

#include "platform/linux/x11_paste_scout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/x_display.h"
#include "platform/linux/xlib_threads.h"
#include "support/wait_for.h"

namespace talvero::platform::linux_x11 {
namespace {

using talvero::testing::wait_for;

// Another application: owns CLIPBOARD with a text, offered as UTF8_STRING
// and STRING or as STRING alone, and answers requests until destroyed.
class SelectionOwner {
 public:
  SelectionOwner(std::string text, bool utf8_offered) : text_(std::move(text)), utf8_offered_(utf8_offered) {
    display_.reset(XOpenDisplay(nullptr));
    window_ = XCreateSimpleWindow(display_.get(), DefaultRootWindow(display_.get()), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_.get(), "CLIPBOARD", False);
    utf8_ = XInternAtom(display_.get(), "UTF8_STRING", False);
    XSetSelectionOwner(display_.get(), clipboard_, window_, CurrentTime);
    XSync(display_.get(), False);
    server_ = std::thread([this] { serve(); });
  }
  ~SelectionOwner() {
    stop_ = true;
    server_.join();
  }

 private:
  void serve() {
    while (!stop_) {
      if (XPending(display_.get()) == 0) {
        pollfd connection{ConnectionNumber(display_.get()), POLLIN, 0};
        ::poll(&connection, 1, 20);
        continue;
      }
      XEvent event;
      XNextEvent(display_.get(), &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.target == XA_STRING || (utf8_offered_ && request.target == utf8_)) {
      XChangeProperty(display_.get(), request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
      reply.property = request.property;
    }
    XSendEvent(display_.get(), request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_.get());
  }

  std::string text_;
  bool utf8_offered_;
  DisplayPtr display_;
  Window window_ = None;
  Atom clipboard_ = None, utf8_ = None;
  std::atomic<bool> stop_{false};
  std::thread server_;
};

// A connection of the test's own for moving the focus and taking selections.
class Desktop {
 public:
  Desktop() : display_(XOpenDisplay(nullptr)) {}
  Window new_window() {
    Window window = XCreateSimpleWindow(display_.get(), DefaultRootWindow(display_.get()), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_.get(), window);
    XSync(display_.get(), False);
    return window;
  }
  void focus(Window window) {
    XSetInputFocus(display_.get(), window, RevertToPointerRoot, CurrentTime);
    XSync(display_.get(), False);
  }
  void take_primary(Window window) {
    XSetSelectionOwner(display_.get(), XA_PRIMARY, window, CurrentTime);
    XSync(display_.get(), False);
  }

 private:
  DisplayPtr display_;
};

class X11PasteScoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(init_xlib_threads()); }
};

TEST_F(X11PasteScoutTest, ReadsTheOwnersTextInEitherForm) {
  struct Case {
    std::string offered;
    bool utf8_offered;
    std::string read;
  };
  for (const Case& c : {Case{"plain text", true, "plain text"}, Case{"caf\xC3\xA9 \xE2\x82\xAC", true, "caf\xC3\xA9 \xE2\x82\xAC"},
                        Case{"caf\xE9", false, "caf\xC3\xA9"}, Case{std::string(300000, 'x'), true, std::string(300000, 'x')}}) {
    SCOPED_TRACE(c.read.substr(0, 20));
    SelectionOwner owner(c.offered, c.utf8_offered);
    auto watch = X11PasteScout().watch();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->read_text(Selection::Clipboard), c.read);
    EXPECT_TRUE(watch->unchanged());
  }
}

TEST_F(X11PasteScoutTest, NoTextWithoutAnOwnerOrAnAnswer) {
  Desktop desktop;
  auto watch = X11PasteScout().watch();
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->read_text(Selection::Primary), std::nullopt);  // no owner
  desktop.take_primary(desktop.new_window());  // an owner that never answers: none after the bound
  EXPECT_EQ(X11PasteScout().watch()->read_text(Selection::Primary), std::nullopt);
}

TEST_F(X11PasteScoutTest, NoticesANewOwnerAndAMovedFocus) {
  Desktop desktop;
  Window first = desktop.new_window();
  Window second = desktop.new_window();

  desktop.focus(first);
  {
    SelectionOwner owner("before", true);
    auto watch = X11PasteScout().watch();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->read_text(Selection::Clipboard), "before");
    EXPECT_TRUE(watch->unchanged());
    SelectionOwner copied("copied meanwhile", true);
    EXPECT_TRUE(wait_for([&] { return !watch->unchanged(); }));
  }
  {
    auto watch = X11PasteScout().watch();
    ASSERT_TRUE(watch);
    desktop.take_primary(second);
    EXPECT_TRUE(wait_for([&] { return !watch->unchanged(); }));
  }
  {
    auto watch = X11PasteScout().watch();
    ASSERT_TRUE(watch);
    desktop.focus(second);
    EXPECT_TRUE(wait_for([&] { return !watch->unchanged(); }));
  }
}

}  // namespace
}  // namespace talvero::platform::linux_x11
