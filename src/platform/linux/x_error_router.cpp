#include "platform/linux/x_error_router.h"

#include <map>
#include <mutex>
#include <utility>

namespace talvero::platform::linux_x11 {

namespace {

// Xlib's handler is a plain function with no user data, so the table of
// connections it routes for is necessarily process-wide; it is reached only
// through this function.
struct Router {
  std::mutex mutex;
  std::map<Display*, std::vector<XErrorRecord>> captured;
  XErrorHandler previous = nullptr;
};

Router& router() {
  static Router instance;
  return instance;
}

int route_error(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    auto& r = router();
    std::lock_guard lock(r.mutex);
    if (auto found = r.captured.find(display); found != r.captured.end()) {
      found->second.push_back({event->error_code, event->request_code, event->serial});
      return 0;
    }
    previous = r.previous;
  }
  // Outside the lock: the previous handler may end the process.
  return previous ? previous(display, event) : 0;
}

void install_once() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    auto& r = router();
    XErrorHandler previous = XSetErrorHandler(route_error);
    std::lock_guard lock(r.mutex);
    r.previous = previous;
  });
}

}  // namespace

XErrorCapture::XErrorCapture(Display* display) : display_(display) {
  install_once();
  auto& r = router();
  std::lock_guard lock(r.mutex);
  r.captured[display_];
}

XErrorCapture::~XErrorCapture() {
  auto& r = router();
  std::lock_guard lock(r.mutex);
  r.captured.erase(display_);
}

std::vector<XErrorRecord> XErrorCapture::take() {
  auto& r = router();
  std::lock_guard lock(r.mutex);
  return std::exchange(r.captured[display_], {});
}

}  // namespace talvero::platform::linux_x11
