#pragma once
// The pixels of the main display. Every call runs on the main thread (the
// display connection belongs to the GUI toolkit); callers on other threads
// post themselves there.

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::platform {

inline constexpr std::string_view kNoDisplayText = "No display was available for screenshot capture.";

// Straight (not premultiplied) RGBA, 4 bytes per pixel, rows top to bottom
// with no padding: rgba.size() == width * height * 4.
struct CapturedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // The main display (the primary monitor, else the first) at its physical
  // pixel size, all windows included. Fails with kNoDisplayText when there is
  // no display, else with the capture layer's own text.
  virtual util::Result<CapturedImage> capture_main_display() = 0;
};

}  // namespace talvero::platform
