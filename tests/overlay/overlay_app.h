#pragma once
// A headless application with an overlay context and a page attached to the
// overlay window; the test thread plays the part of a worker thread, and the
// manual clock drives the overlay timers.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_panel.h"
#include "util/json.h"

namespace talvero::overlay::testing {

class OverlayApp {
 public:
  OverlayApp() : OverlayApp({framework::Monitor{"one", {0, 0}, {1920, 1080}, 1.0}}) {}
  explicit OverlayApp(std::vector<framework::Monitor> monitors) {
    t_.builder.manage(context);
    t_.backend->set_monitors(std::move(monitors));
    t_.start();
  }

  framework::AppHandle app() const { return t_.handle(); }
  framework::headless::HeadlessBackend& backend() { return *t_.backend; }

  // Makes the overlay window as the setup hook does, on the main thread.
  void make_panel() {
    auto app = this->app();
    auto made = app.run_on_main_sync([app] { return ensure_overlay_panel(app) != nullptr; });
    ASSERT_TRUE(made && made.value());
  }

  // The events the overlay page received, as "name payload" lines.
  std::vector<std::string> events() {
    t_.backend->drain();
    std::vector<std::string> lines;
    for (const auto& received : page_.received_events()) {
      lines.push_back(received.event + " " + util::to_json_text(received.payload));
    }
    return lines;
  }

  std::size_t count(const std::string& event) {
    std::size_t n = 0;
    for (const auto& line : events()) n += line.rfind(event + " ", 0) == 0;
    return n;
  }

  // Moves the manual clock to `ms` since the start.
  void at(int ms) {
    t_.backend->drain();
    t_.backend->advance_time(std::chrono::milliseconds(ms) - t_.backend->elapsed());
  }

  framework::headless::WindowRecord panel_record() {
    t_.backend->drain();
    auto record = t_.backend->window_record(kOverlayLabel);
    EXPECT_TRUE(record);
    return record.value_or(framework::headless::WindowRecord{});
  }

  std::shared_ptr<OverlayContext> context = std::make_shared<OverlayContext>();

 private:
  framework::testing::TestApp t_;
  framework::headless::FakePage page_{t_.backend, std::string(kOverlayLabel)};
};

}  // namespace talvero::overlay::testing
