/*
 * Hides the overlay, waits, and captures the main display, passing back the first failure as text.
 * The overlay is not shown again here on success or failure, so the caller decides what appears
 * next.
 */
#include "pipeline/screenshot/screen_grab.h"

#include <string>

#include "overlay/overlay_states.h"

namespace talvero::pipeline {

util::Result<platform::CapturedImage> capture_screen_without_overlay(const PipelineContext& context) {
  if (auto hidden = overlay::hide_overlay_for_capture(context.app); !hidden) return util::fail(hidden.error());
  context.sleep(kCaptureDelay);
  if (!context.screen_capture) return util::fail(std::string(platform::kNoDisplayText));
  auto captured = context.app.run_on_main_sync([capture = context.screen_capture] {
    return capture->capture_main_display();
  });
  if (!captured) return util::fail(captured.error());
  return std::move(captured).value();
}

}  // namespace talvero::pipeline
