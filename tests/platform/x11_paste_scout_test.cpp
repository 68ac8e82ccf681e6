// The paste scout on a private X server: selections owned by another
// connection (a thread here plays the other application), read over the
// scout's own connection, and the changes its watch must notice.

#include <gtest/gtest.h>

#include "platform/linux/x11_paste_scout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/x_display.h"
#include "platform/linux/xlib_threads.h"
#include "support/wait_for.h"
#include "support/x_selection_owner.h"

namespace talvero::platform::linux_x11 {
namespace {

using talvero::testing::wait_for;

using talvero::testing::SelectionOwner;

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

// Every text form an owner may offer is read by the type of its answer:
// Latin-1 bytes never count as no text, and never pass for UTF-8.
TEST_F(X11PasteScoutTest, ReadsTheOwnersTextInEveryForm) {
  struct Case {
    std::string name;
    std::string offered;
    std::vector<std::string> targets;
    std::string answer_type;
    std::optional<std::string> read;
  };
  const std::string latin1 = "caf\xE9 na\xEFve", as_utf8 = "caf\xC3\xA9 na\xC3\xAFve";
  const std::vector<Case> cases = {
      {"UTF-8 and Latin-1 offered", "caf\xC3\xA9 \xE2\x82\xAC", {"UTF8_STRING", "STRING"}, "",
       "caf\xC3\xA9 \xE2\x82\xAC"},
      {"STRING alone", latin1, {"STRING"}, "", as_utf8},
      {"every request answered as STRING", latin1, {"UTF8_STRING", "STRING", "TEXT"}, "STRING", as_utf8},
      {"text/plain;charset=utf-8 alone", as_utf8, {"text/plain;charset=utf-8"}, "", as_utf8},
      {"TEXT answered as COMPOUND_TEXT", latin1, {"TEXT"}, "COMPOUND_TEXT", as_utf8},
      {"TEXT answered as UTF8_STRING", as_utf8, {"TEXT"}, "UTF8_STRING", as_utf8},
      {"UTF8_STRING that is not UTF-8, then STRING", latin1, {"UTF8_STRING", "STRING"}, "", as_utf8},
      {"no text form", "\x89PNG", {"image/png"}, "", std::nullopt},
      {"large, in increments", std::string(300000, 'x'), {"UTF8_STRING"}, "", std::string(300000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionOwner owner(c.offered, c.targets, c.answer_type);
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
    SelectionOwner owner("before", {"UTF8_STRING"});
    auto watch = X11PasteScout().watch();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->read_text(Selection::Clipboard), "before");
    EXPECT_TRUE(watch->unchanged());
    SelectionOwner copied("copied meanwhile", {"UTF8_STRING"});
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

// The scout keeps its connection for the next watch: what changed between
// two watches is no news to the second, which still notices its own.
TEST_F(X11PasteScoutTest, ALaterWatchOnTheKeptConnectionStartsAfresh) {
  Desktop desktop;
  Window first = desktop.new_window();
  Window second = desktop.new_window();
  desktop.focus(first);
  X11PasteScout scout;
  SelectionOwner owner("kept", {"UTF8_STRING"});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto watch = scout.watch();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->read_text(Selection::Clipboard), "kept");
    EXPECT_TRUE(watch->unchanged());
    desktop.take_primary(round % 2 ? first : second);
    EXPECT_TRUE(wait_for([&] { return !watch->unchanged(); }));
  }
  auto watch = scout.watch();
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->unchanged());
  desktop.focus(second);
  EXPECT_TRUE(wait_for([&] { return !watch->unchanged(); }));
}

}  // namespace
}  // namespace talvero::platform::linux_x11
