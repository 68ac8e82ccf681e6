// Windows of the GTK backend under the test X server: the configured window
// and a panel, their states, closing without ending the loop, and making a
// closed window again by its label.

#include <chrono>
#include <memory>
#include <string>

#include "framework/app.h"
#include "framework/backend.h"
#include "gtk_test_support.h"

namespace talvero::framework::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FixtureAssets;
using testing::Outcome;
using testing::poll_until;

// Takes real windows through their life on a running GTK loop: the main window appears, a panel is
// shown, moved and sized, then main is closed and made again under the same label. The X server
// applies such changes in its own time, so the steps are chained through poll_until, each starting
// in the continuation of the one before. Failures are gathered in an Outcome while the loop runs
// and reported after it ends.
WindowConfig main_config() {
  WindowConfig config;
  config.label = "main";
  config.page = "index.html";
  config.title = "Talvero";
  config.size = {1100, 780};
  config.min_size = LogicalSize{860, 620};
  config.centered = true;
  return config;
}

// Starts hidden at 40,50 and 172 wide, so the test's later wait for a visible window at x 300 and
// 180 wide cannot be met by the starting state.
WindowConfig panel_config() {
  WindowConfig config;
  config.label = "recording_overlay";
  config.page = "index.html#recording";
  config.size = {172, 36};
  config.position = LogicalPosition{40, 50};
  config.resizable = false;
  config.decorations = false;
  config.transparent = true;
  config.focused = false;
  config.focusable = false;
  config.skip_taskbar = true;
  config.always_on_top = true;
  config.panel = true;
  config.visible = false;
  config.create_at_start = false;
  return config;
}

TEST(GtkWindows, StatesPanelsCloseAndRecreate) {
  TALVERO_REQUIRE_DISPLAY();
  FixtureAssets fixture;
  fixture.add("/index.html", "<!doctype html><html><body>window</body></html>");
  const auto assets = fixture.table();
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  context.windows = {main_config()};
  // The context holds only a pointer, and the table points at bytes kept by the fixture, so both
  // are declared before the app and outlive it.
  context.assets = &assets;

  auto backend = std::make_shared<GtkBackend>();
  AppBuilder builder(backend, "key");
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app) << app.error();

  // An ASSERT inside a callback would return from that callback alone and leave the loop running,
  // so checks are noted here instead.
  Outcome outcome;
  // One limit for both waits, counted from before the loop starts: if the main window takes 10
  // seconds, the panel has about 20 left.
  auto deadline = Clock::now() + std::chrono::seconds(30);
  auto state = [backend](const char* label) { return backend->window_state(label); };

  // The callbacks outlive this call, so they copy the handle; what they take by reference belongs
  // to the test body, which stays in run until the loop ends.
  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    // The configured window at its size (plus the frame, where a window
    // manager draws one).
    poll_until(handle, deadline, [&] {
      auto s = state("main");
      return s && s.value().visible && s.value().outer_size.width >= 1100;
    }, [&, handle](bool shown) {
      outcome.check(shown, "main window shown at 1100 wide");
      auto s = state("main").value();
      outcome.check(s.outer_size.height >= 780, "main window 780 high");
      auto monitors = handle.available_monitors();
      outcome.check(!monitors.empty() && monitors.front().size.width > 0, "a monitor is listed");
      outcome.check(handle.cursor_position().ok(), "the cursor position is known");

      // A panel: shown without ever taking the focus, moved and sized in code.
      auto panel = handle.create_window(panel_config());
      outcome.check(panel.ok(), "panel created");
      outcome.check(backend->window_action("recording_overlay", WindowAction::Show).ok(), "panel shown");
      // Asked on purpose: the request is accepted, yet the panel, configured as not focusable,
      // must still be without focus once it is placed.
      outcome.check(backend->window_action("recording_overlay", WindowAction::SetFocus).ok(), "panel focus asked");
      outcome.check(backend->set_window_position("recording_overlay", {300, 200}).ok(), "panel moved");
      outcome.check(backend->set_window_size("recording_overlay", {180, 40}).ok(), "panel sized");
      poll_until(handle, deadline, [&] {
        auto p = state("recording_overlay");
        // Exact values, unlike the main window's minimum, since the panel has no decorations to
        // add to its size.
        return p && p.value().visible && p.value().outer_position.x == 300 && p.value().outer_size.width == 180;
      }, [&, handle](bool placed) {
        outcome.check(placed, "panel placed at 300,200 and 180 wide");
        outcome.check(!state("recording_overlay").value().focused, "panel never focused");

        // Closing destroys the window and keeps the loop running; the label
        // can be used again.
        outcome.check(backend->window_action("main", WindowAction::Close).ok(), "main closed");
        // Checked without polling, so the label must be free as soon as Close returns.
        outcome.check(!backend->has_window("main"), "main is gone");
        outcome.check(backend->window_action("main", WindowAction::Show).error() == window_not_found("main"),
                      "operations on a closed window fail");
        (void)handle.run_on_main([&, handle] {
          outcome.check(handle.create_window(main_config()).ok(), "main made again");
          outcome.check(backend->has_window("main"), "main is back");
          // Ends the loop, which closing main did not; the exit code 0 expected below comes from
          // here.
          handle.exit(0);
        });
      });
    });
  });
  EXPECT_EQ(code, 0);
  for (const auto& failure : outcome.failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace talvero::framework::gtk
