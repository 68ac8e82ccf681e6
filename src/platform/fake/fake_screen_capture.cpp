/*
 * Answers captures with a stored image or, when there is none, with the stored failure text, and
 * counts the calls, failed ones included. One mutex guards the state, so a test can change the
 * answer while another thread captures.
 */
#include "platform/fake/fake_screen_capture.h"

#include <utility>

namespace talvero::platform::fake {

util::Result<CapturedImage> FakeScreenCapture::capture_main_display() {
  std::function<bool()> check;
  {
    std::lock_guard lock(mutex_);
    check = is_main_thread_;
  }
  // Asked outside the lock: the check may itself wait on the main thread.
  const bool off_main = check && !check();
  std::lock_guard lock(mutex_);
  ++calls_;
  if (off_main) ++off_main_calls_;
  if (!image_) return util::fail(failure_);
  return *image_;
}

void FakeScreenCapture::set_image(CapturedImage image) {
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
}

void FakeScreenCapture::set_solid(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  CapturedImage image{width, height, {}};
  // Widened to size_t before multiplying: in 32 bits, 65536 by 65536 would wrap to 0.
  image.rgba.reserve(std::size_t{width} * height * 4);
  for (std::size_t pixel = 0; pixel < std::size_t{width} * height; ++pixel) {
    // Highest byte first: 0x11223344 is stored as 0x11, 0x22, 0x33, 0x44.
    for (int shift = 24; shift >= 0; shift -= 8) image.rgba.push_back(static_cast<std::uint8_t>(rgba >> shift));
  }
  set_image(std::move(image));
}

void FakeScreenCapture::set_failure(std::string text) {
  std::lock_guard lock(mutex_);
  // Dropping the image is what makes captures fail; a later set_image wins again without clearing
  // the text.
  image_.reset();
  failure_ = std::move(text);
}

void FakeScreenCapture::check_thread(std::function<bool()> is_main_thread) {
  std::lock_guard lock(mutex_);
  is_main_thread_ = std::move(is_main_thread);
}

int FakeScreenCapture::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int FakeScreenCapture::off_main_calls() const {
  std::lock_guard lock(mutex_);
  return off_main_calls_;
}

}  // namespace talvero::platform::fake
