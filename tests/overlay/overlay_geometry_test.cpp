/*
 * Pins where the pill and the answer card land on a monitor, and which monitor counts as being
 * under the pointer. Monitors are given in physical pixels with a scale, while the expected
 * positions are in points, so each table mixes scales and offsets.
 */
#include <gtest/gtest.h>

#include "overlay/overlay_geometry.h"

namespace talvero::overlay {
namespace {

using framework::Monitor;

TEST(OverlayGeometry, PillAndCardPositions) {
  struct Case {
    Monitor monitor;
    double pill_x, pill_y, card_x, card_y;
  };
  // With a 172-wide pill, the first row is 2880 / 2 = 1440 points wide and gives (1440 - 172) / 2
  // = 634. The pill's top sits 51 points above the bottom edge and the card's 399, so 900 gives
  // 849 and 501.
  const Case cases[] = {
      {{"hidpi", {0, 0}, {2880, 1800}, 2.0}, 634, 849, 460, 501},
      {{"fhd", {0, 0}, {1920, 1080}, 1.0}, 874, 1029, 700, 681},
      {{"laptop", {0, 0}, {1512, 982}, 1.0}, 670, 931, 496, 583},
      {{"right", {1920, 0}, {1280, 1024}, 1.0}, 2474, 973, 2300, 625},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitor.name);
    auto pill = overlay_pill_position(c.monitor);
    EXPECT_DOUBLE_EQ(pill.x, c.pill_x);
    EXPECT_DOUBLE_EQ(pill.y, c.pill_y);
    auto card = answer_card_position(c.monitor);
    EXPECT_DOUBLE_EQ(card.x, c.card_x);
    EXPECT_DOUBLE_EQ(card.y, c.card_y);
  }
}

TEST(OverlayGeometry, MonitorUnderPointIsHalfOpenWithFallback) {
  const std::vector<Monitor> monitors = {
      {"left", {0, 0}, {1920, 1080}, 1.0},
      {"right", {1920, 0}, {1280, 1024}, 1.0},
  };
  // The fallback is recognised by its name alone: its 1 x 1 area contains none of the points that
  // expect it.
  const Monitor primary{"primary", {0, 0}, {1, 1}, 1.0};
  struct Case {
    framework::PhysicalPosition pointer;
    std::string expected;
  };
  const Case cases[] = {
      {{0, 0}, "left"},
      {{1919, 1079}, "left"},
      {{1920, 500}, "right"},      // the left one's right edge is outside it
      {{3199, 1023}, "right"},
      {{3200, 500}, "primary"},    // right edge of the right one
      {{500, 1080}, "primary"},    // bottom edge
      {{2500, 1024}, "primary"},
      {{-1, 10}, "primary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
    auto found = monitor_under_point(monitors, c.pointer, primary);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, c.expected);
  }
  EXPECT_FALSE(monitor_under_point({}, {0, 0}, std::nullopt));
}

TEST(OverlayGeometry, ScaledMonitorIsTestedInWholePoints) {
  // 2880 x 1800 pixels at scale 2 spans 1440 x 900 points, starting at 1920.
  const std::vector<Monitor> monitors = {{"hidpi", {3840, 0}, {2880, 1800}, 2.0}};
  // Even pixel values halve exactly: 1798 is point 899, inside; 1800 is 900, the excluded edge;
  // 3838 is 1919, just left of the start.
  EXPECT_TRUE(monitor_under_point(monitors, {3840, 1798}, std::nullopt));
  EXPECT_FALSE(monitor_under_point(monitors, {3840, 1800}, std::nullopt));
  EXPECT_FALSE(monitor_under_point(monitors, {3838, 0}, std::nullopt));
}

}  // namespace
}  // namespace talvero::overlay
