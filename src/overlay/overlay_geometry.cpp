/*
 * Converts a monitor's pixel rectangle to logical points and computes from it where the overlay
 * goes. Finding the monitor compares whole points, while the two placements keep fractions. Both
 * placements centre on the monitor's width and measure upwards from its bottom edge.
 */
#include "overlay/overlay_geometry.h"

#include <cmath>

namespace talvero::overlay {

namespace {

struct LogicalRect {
  double left, top, width, height;
};

LogicalRect logical_rect(const framework::Monitor& monitor) {
  // A scale of zero or less counts as 1, so the divisions stay finite.
  double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  return {monitor.position.x / scale, monitor.position.y / scale, monitor.size.width / scale,
          monitor.size.height / scale};
}

}  // namespace

std::optional<framework::Monitor> monitor_under_point(const std::vector<framework::Monitor>& monitors,
                                                      framework::PhysicalPosition pointer,
                                                      const std::optional<framework::Monitor>& fallback) {
  for (const auto& monitor : monitors) {
    auto rect = logical_rect(monitor);
    double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
    double px = std::trunc(pointer.x / scale);
    // At scale 2 a pointer at pixel 3841 becomes point 1920, which is already outside a monitor
    // 1920 points wide starting at 0.
    double py = std::trunc(pointer.y / scale);
    double left = std::trunc(rect.left);
    double top = std::trunc(rect.top);
    if (left <= px && px < left + std::trunc(rect.width) && top <= py &&
        py < top + std::trunc(rect.height)) {
      return monitor;
    }
  }
  return fallback;
}

// On a 1920 x 1080 monitor at scale 1 this gives (874, 1029).
framework::LogicalPosition overlay_pill_position(const framework::Monitor& monitor) {
  auto rect = logical_rect(monitor);
  return {rect.left + (rect.width - kStatePillSize.width) / 2,
          rect.top + rect.height - kStatePillSize.height - 15};
}

// On the same 1920 x 1080 monitor this gives (700, 681): the card ends at 1017, 12 above the
// pill's top at 1029.
framework::LogicalPosition answer_card_position(const framework::Monitor& monitor) {
  auto rect = logical_rect(monitor);
  return {rect.left + (rect.width - kAnswerCardSize.width) * 0.5,
          rect.top + rect.height - kAnswerCardSize.height - kStatePillSize.height - 15 - 12};
}

}  // namespace talvero::overlay
