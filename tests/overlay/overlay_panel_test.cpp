/*
 * Checks when the overlay window is made, where it is put and what happens when it can't be made.
 * Creation belongs to the main thread, so the tests either run it there and wait, or call it from
 * the test thread and drain the backend afterwards. Once the window exists, later calls return it
 * unchanged.
 */
#include <gtest/gtest.h>

#include "overlay/overlay_panel.h"
#include "overlay_app.h"

namespace talvero::overlay {
namespace {

using framework::Monitor;
using testing::OverlayApp;

// The right monitor starts at pixel 1920 with scale 2, so at point 960, and is 1440 points wide.
const std::vector<Monitor> kTwoMonitors = {
    {"left", {0, 0}, {1920, 1080}, 1.0},
    {"right", {1920, 0}, {2880, 1800}, 2.0},
};

TEST(OverlayPanel, IsMadeHiddenUnderThePointerAndNeverMovedByALaterCall) {
  OverlayApp o(kTwoMonitors);
  o.backend().set_cursor_position({2000, 100});
  o.make_panel();

  auto record = o.panel_record();
  EXPECT_EQ(record.page, "index.html#recording");
  EXPECT_EQ(record.title, "Recording");
  EXPECT_EQ(record.size.width, 172);
  EXPECT_EQ(record.size.height, 36);
  EXPECT_EQ(record.position.x, 960 + 634);  // bottom centre of the right monitor
  EXPECT_EQ(record.position.y, 849);
  EXPECT_FALSE(record.visible);
  EXPECT_FALSE(record.focusable);
  EXPECT_FALSE(record.decorations);
  EXPECT_TRUE(record.transparent);
  EXPECT_TRUE(record.panel);

  // The pointer is now on the left monitor, where a fresh placement would give x = 874; keeping
  // 1594 proves that the window was reused.
  o.backend().set_cursor_position({10, 10});
  o.make_panel();
  EXPECT_EQ(o.panel_record().position.x, 960 + 634);
}

TEST(OverlayPanel, AWorkerNeverWaitsAndFindsTheWindowLater) {
  OverlayApp o;
  // The test thread is not the main thread: the making is handed over.
  EXPECT_EQ(ensure_overlay_panel(o.app()), nullptr);
  o.backend().drain();
  EXPECT_NE(get_overlay_panel(o.app()), nullptr);
  EXPECT_NE(ensure_overlay_panel(o.app()), nullptr);
  EXPECT_EQ(o.panel_record().position.x, 874);
  EXPECT_EQ(o.panel_record().position.y, 1029);
}

TEST(OverlayPanel, FailedMakingIsRetriedByTheNextCall) {
  OverlayApp o;
  o.backend().fail_operation(std::string(kOverlayLabel), "create", "no display");
  auto app = o.app();
  // The outer result says whether the call ran on the main thread, the inner one whether a panel
  // came of it.
  auto first = app.run_on_main_sync([app] { return ensure_overlay_panel(app) != nullptr; });
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.value());
  EXPECT_FALSE(o.backend().window_record(kOverlayLabel));
  o.make_panel();
}

TEST(OverlayPanel, NoMonitorMeansNoWindow) {
  OverlayApp o(std::vector<Monitor>{});
  auto app = o.app();
  auto made = app.run_on_main_sync([app] { return ensure_overlay_panel(app) != nullptr; });
  ASSERT_TRUE(made);
  EXPECT_FALSE(made.value());
  EXPECT_FALSE(o.backend().window_record(kOverlayLabel));
}

TEST(OverlayPanel, WithoutAContextNothingIsMade) {
  // A bare TestApp is used because OverlayApp registers a context in its constructor.
  framework::testing::TestApp t;
  t.start();
  auto app = t.handle();
  auto made = app.run_on_main_sync([app] { return ensure_overlay_panel(app) != nullptr; });
  ASSERT_TRUE(made);
  EXPECT_FALSE(made.value());
}

}  // namespace
}  // namespace talvero::overlay
