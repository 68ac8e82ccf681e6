// The overlay panel under the GTK backend on a 1920 x 1080 test screen: a
// state pill stands at the bottom centre of the screen, and clicking it
// leaves the keyboard focus with the window that had it; the answer card
// takes the focus, and so its arrow keys, only when clicked, and gives it
// back before a paste and when a pill follows. The test screen has
// no window manager, so the pill is also checked to be a window that no
// window manager would focus.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "gtk_test_support.h"
#include "overlay/assistant_answer.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_panel.h"
#include "overlay/overlay_states.h"
#include "pipeline/insertion/text_insertion.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/xcb_key_sender.h"

// Last: the X headers define macros (None, Status, ...) that clash with our names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace talvero::framework::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FixtureAssets;
using testing::Outcome;
using testing::poll_until;
using util::Json;

// Every window shows this page; it reports when it is ready, when it is
// clicked and the keys it receives.
constexpr std::string_view kPage = R"html(<!doctype html>
<html style="margin:0;height:100%"><body style="margin:0;height:100%;background:#333">
<script>
window.__TLV__.invoke("page_ready");
document.addEventListener("click", () => window.__TLV__.invoke("page_clicked"));
window.addEventListener("keydown", (event) => window.__TLV__.invoke("page_key", { key: event.key }));
</script></body></html>)html";

// Where the 172 x 36 pill stands on a 1920 x 1080 screen at scale 1.
constexpr PhysicalPosition kPillPosition{874, 1029};
constexpr PhysicalPosition kPillCentre{874 + 86, 1029 + 18};
// Where the 520 x 336 answer card stands.
constexpr PhysicalPosition kCardPosition{700, 681};
constexpr PhysicalPosition kCardCentre{700 + 260, 681 + 168};
constexpr unsigned kRightArrowKeycode = 114;

WindowConfig main_config() {
  WindowConfig config;
  config.label = "main";
  config.page = "index.html";
  config.title = "Overlay focus test";
  config.size = {600, 400};
  config.centered = true;
  return config;
}

Display* x_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

::Window input_focus() {
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(x_display(), &focus, &revert);
  return focus;
}

// The top-level X window under the given screen point, after moving the pointer there.
::Window window_at(PhysicalPosition point) {
  Display* display = x_display();
  XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
  XSync(display, False);
  ::Window root = None, child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask);
  return child;
}

// A window the window manager must leave alone: it is never decorated, moved
// or given the focus by it.
bool is_override_redirect(::Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x_display(), window, &attributes) != 0 && attributes.override_redirect;
}

void click_left_button() {
  Display* display = x_display();
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

void press_right_arrow() {
  Display* display = x_display();
  XTestFakeKeyEvent(display, kRightArrowKeycode, True, CurrentTime);
  XTestFakeKeyEvent(display, kRightArrowKeycode, False, CurrentTime);
  XFlush(display);
}

// The application of both tests: the main window and the overlay's context,
// with what the pages report.
class OverlayWindow : public ::testing::Test {
 protected:
  void SetUp() override { TALVERO_REQUIRE_DISPLAY(); }

  util::Result<App> build() {
    Context context;
    context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
    context.windows = {main_config()};
    context.access_rules = page_access_rules();
    context.assets = &assets_;
    AppBuilder builder(backend, "key");
    builder.manage(std::make_shared<overlay::OverlayContext>());
    builder.invoke_handler([this](InvokeCall& call) {
      if (call.name == "page_ready") ready_pages.insert(call.window_label);
      else if (call.name == "page_clicked") clicked_pages.insert(call.window_label);
      else if (call.name == "page_key") keys.emplace_back(call.window_label, std::get<Json>(call.payload).value("key", ""));
      else return false;
      call.responder.resolve(nullptr);
      return true;
    });
    return builder.build(std::move(context));
  }

  util::Result<WindowState> state(std::string_view label) const { return backend->window_state(label); }
  bool main_focused() const {
    auto s = state("main");
    return s && s.value().visible && s.value().focused;
  }
  // The positions the tests check hold on one 1920 x 1080 monitor at scale 1.
  static bool is_test_screen(const AppHandle& handle) {
    auto monitors = handle.available_monitors();
    return monitors.size() == 1 && monitors.front().size.width == 1920 && monitors.front().size.height == 1080 &&
           monitors.front().scale_factor == 1.0;
  }
  // Runs the application; once the main window has the focus on the test
  // screen, notes that focus and calls `then`. The exit code; none when the
  // screen is not the test screen.
  std::optional<int> run_focused(App& app, const std::function<void(AppHandle)>& then) {
    bool test_screen = true;
    int code = app.run([&](AppHandle handle, const RunEvent& event) {
      if (event.kind != RunEventKind::Ready) return;
      poll_until(handle, deadline, [this] { return main_focused(); }, [&, handle](bool focused) {
        if (!is_test_screen(handle)) {
          test_screen = false;
          return handle.exit(0);
        }
        outcome.check(focused, "the main window is shown and has the keyboard focus");
        focus_before = input_focus();
        then(handle);
      });
    });
    if (!test_screen) return std::nullopt;
    return code;
  }

  long keys_of(const std::string& label) const {
    return std::count_if(keys.begin(), keys.end(), [&](const auto& key) { return key.first == label; });
  }

  std::shared_ptr<GtkBackend> backend = std::make_shared<GtkBackend>();
  std::set<std::string> ready_pages;
  std::set<std::string> clicked_pages;
  std::vector<std::pair<std::string, std::string>> keys;  // window label, key
  const std::string overlay_label{overlay::kOverlayLabel};
  Outcome outcome;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  ::Window focus_before = None;

 private:
  static FixtureAssets page_fixture() {
    FixtureAssets fixture;
    fixture.add("/index.html", kPage);
    return fixture;
  }

  FixtureAssets fixture_ = page_fixture();
  AssetTable assets_ = fixture_.table();
};

TEST_F(OverlayWindow, PillStandsAtTheBottomCentreAndAClickKeepsTheFocus) {
  auto app = build();
  ASSERT_TRUE(app) << app.error();
  auto code = run_focused(app.value(), [&](AppHandle handle) {
    outcome.check(focus_before != None && focus_before != PointerRoot, "the X input focus is on a window");

    overlay::show_overlay_state(handle, "recording");
    poll_until(handle, deadline, [&] {
      auto pill = state(overlay_label);
      return pill && pill.value().visible && pill.value().outer_position.x == kPillPosition.x &&
             pill.value().outer_position.y == kPillPosition.y && ready_pages.contains(overlay_label);
    }, [&, handle](bool placed) {
      auto pill = state(overlay_label);
      outcome.check(placed, "the pill is shown at 874,1029 with its page loaded");
      outcome.check(pill && pill.value().outer_size.width == 172 && pill.value().outer_size.height == 36,
                    "the pill is 172 x 36");
      ::Window pill_window = window_at(kPillCentre);
      outcome.check(pill_window != None && pill_window != focus_before,
                    "a window other than the focused one lies under the pill's centre");
      outcome.check(pill_window != None && is_override_redirect(pill_window),
                    "the window manager can never focus the pill (override-redirect)");

      click_left_button();
      poll_until(handle, deadline, [&] { return clicked_pages.contains(overlay_label); }, [&, handle](bool clicked) {
        outcome.check(clicked, "the pill's page received the click");
        XSync(x_display(), False);
        outcome.check(input_focus() == focus_before, "the X input focus stayed on the main window");
        outcome.check(main_focused(), "the main window is still the active window");
        outcome.check(!clicked_pages.contains("main"), "the click reached the pill, not the main window");
        handle.exit(0);
      });
    });
  });
  if (!code) GTEST_SKIP() << "the screen is not one 1920 x 1080 monitor at scale 1 (make test runs "
                             "xvfb-run -s \"-screen 0 1920x1080x24\")";
  EXPECT_EQ(*code, 0);
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure;
}

TEST_F(OverlayWindow, ClickedCardTakesTheArrowKeysAndGivesTheFocusBackForAPasteAndToThePill) {
  auto app = build();
  ASSERT_TRUE(app) << app.error();
  auto main_got = [&](const std::string& key) {
    return std::count(keys.begin(), keys.end(), std::pair<std::string, std::string>("main", key)) > 0;
  };
  ::Window card_window = None;
  std::jthread paster;

  auto code = run_focused(app.value(), [&](AppHandle handle) {
    overlay::show_assistant_answer(handle, "question", "answer", std::nullopt, true);
    poll_until(handle, deadline, [&] {
      auto card = state(overlay_label);
      return card && card.value().visible && card.value().outer_position.x == kCardPosition.x &&
             card.value().outer_position.y == kCardPosition.y && ready_pages.contains(overlay_label);
    }, [&, handle](bool shown) {
      outcome.check(shown, "the card is shown at 700,681 with its page loaded");
      if (!shown) return handle.exit(1);
      // Before a click the arrow keys stay with the application the user types in.
      press_right_arrow();
      poll_until(handle, deadline, [&] { return keys_of("main") == 1; }, [&, handle](bool typed) {
        outcome.check(typed && keys_of(overlay_label) == 0, "an arrow key before the click reached the main window");
        card_window = window_at(kCardCentre);
        click_left_button();
        poll_until(handle, deadline, [&] { return clicked_pages.contains(overlay_label) && input_focus() == card_window; },
                   [&, handle](bool taken) {
          outcome.check(taken, "the clicked card has the X input focus");
          press_right_arrow();
          poll_until(handle, deadline, [&] { return keys_of(overlay_label) == 1; }, [&, handle](bool stepped) {
            outcome.check(stepped && keys_of("main") == 1, "the arrow key after the click reached the card alone");
            // A paste while the card has the focus goes to the window that had it before.
            paster = std::jthread([handle] {
              pipeline::PipelineContext paste;
              paste.app = handle;
              paste.clipboard = std::make_shared<platform::linux_gtk::GtkClipboard>();
              paste.keys = std::make_shared<platform::linux_xcb::XcbKeySender>();
              (void)pipeline::paste_text(paste, "pasted");
            });
            poll_until(handle, deadline, [&] { return main_got("v"); }, [&, handle](bool pasted) {
              outcome.check(pasted && keys_of(overlay_label) == 1, "the paste keys reached the main window");
              click_left_button();
              poll_until(handle, deadline, [&] { return input_focus() == card_window; }, [&, handle](bool again) {
                outcome.check(again, "a second click gives the card the focus again");
                // The next dictation's pill gives it back at once.
                overlay::show_overlay_state(handle, "recording");
                poll_until(handle, deadline, [&] { return input_focus() == focus_before; }, [&, handle](bool back) {
                  outcome.check(back, "the pill gave the focus back to the main window");
                  handle.exit(0);
                });
              });
            });
          });
        });
      });
    });
  });
  if (!code) GTEST_SKIP() << "the screen is not one 1920 x 1080 monitor at scale 1";
  EXPECT_EQ(*code, 0);
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace talvero::framework::gtk
