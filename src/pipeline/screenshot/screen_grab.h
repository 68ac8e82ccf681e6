#pragma once
// Capturing the screen without our own overlay on it: the overlay is hidden
// first, then the flow pauses so that the windows below can repaint (without
// a compositor the uncovered area keeps the overlay's pixels until they do),
// then the main display is captured on the main thread.

#include <chrono>

#include "pipeline/pipeline_context.h"
#include "platform/screen_capture.h"
#include "util/result.h"

namespace talvero::pipeline {

inline constexpr std::chrono::milliseconds kCaptureDelay{180};

// Blocks the calling worker for the pause (through `context.sleep`) and
// waits for the main thread twice. Fails with "No display was available for
// screenshot capture." when no capture is available, else with the capture
// layer's text.
util::Result<platform::CapturedImage> capture_screen_without_overlay(const PipelineContext& context);

}  // namespace talvero::pipeline
