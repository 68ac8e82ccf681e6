#pragma once
// The main display through GDK: the primary monitor (else the first) read
// from the root window. Main thread only, with GDK opened on a display.

#include "platform/screen_capture.h"

namespace talvero::platform::linux_gdk {

class GdkScreenCapture final : public ScreenCapture {
 public:
  util::Result<CapturedImage> capture_main_display() override;
};

}  // namespace talvero::platform::linux_gdk
