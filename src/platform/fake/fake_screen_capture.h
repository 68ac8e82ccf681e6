#pragma once
// A screen capture for tests: it answers the image or the failure the test
// set (by default kNoDisplayText), counts its calls and, like the clipboard
// fake, the calls made off the thread the test names as the main thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/screen_capture.h"

namespace talvero::platform::fake {

class FakeScreenCapture final : public ScreenCapture {
 public:
  util::Result<CapturedImage> capture_main_display() override;

  void set_image(CapturedImage image);
  // A plain image of one colour; rgba is {r, g, b, a}.
  void set_solid(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);
  void set_failure(std::string text);
  // Calls for which `is_main_thread` answers false count as off-main calls.
  void check_thread(std::function<bool()> is_main_thread);

  int calls() const;
  int off_main_calls() const;

 private:
  mutable std::mutex mutex_;
  std::optional<CapturedImage> image_;
  std::string failure_{kNoDisplayText};
  std::function<bool()> is_main_thread_;
  int calls_ = 0;
  int off_main_calls_ = 0;
};

}  // namespace talvero::platform::fake
