#pragma once
// A headless application for the framework tests: built from a builder whose
// backend is a HeadlessBackend, run on a thread of its own until stopped.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/access_rules.h"
#include "framework/app.h"
#include "framework/headless/headless_backend.h"

namespace talvero::framework::testing {

inline WindowConfig main_window_config() {
  WindowConfig config;
  config.label = "main";
  config.page = "index.html";
  config.title = "Talvero";
  config.size = {1100, 780};
  config.min_size = LogicalSize{860, 620};
  config.centered = true;
  return config;
}

inline WindowConfig overlay_window_config() {
  WindowConfig config;
  config.label = "recording_overlay";
  config.page = "index.html#recording";
  config.size = {172, 36};
  config.position = LogicalPosition{10, 20};
  config.focused = false;
  config.decorations = false;
  config.transparent = true;
  config.panel = true;
  config.create_at_start = false;
  return config;
}

inline Context test_context() {
  Context context;
  context.identity = {"Talvero", "1.4.7", "com.talverohq.desktop", "talvero"};
  context.windows = {main_window_config()};
  context.access_rules = page_access_rules();
  return context;
}

struct TestApp {
  std::shared_ptr<headless::HeadlessBackend> backend = std::make_shared<headless::HeadlessBackend>();
  AppBuilder builder{backend, "test-key"};
  App app;
  int exit_code = -1;
  std::jthread loop;

  ~TestApp() { stop(0); }

  // Builds and runs; returns once Ready was handled.
  void start(Context context = test_context()) {
    auto built = builder.build(std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built.value();
    loop = std::jthread([this] {
      exit_code = app.run([this](AppHandle, const RunEvent& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event.kind);
      });
    });
    backend->wait_until_ready();
  }

  // Asks for the exit and waits for the loop; answers the exit code.
  int stop(int code) {
    if (loop.joinable()) {
      app.handle().exit(code);
      loop.join();
    }
    return exit_code;
  }

  // Waits for the loop to end by itself.
  int wait_for_end() {
    if (loop.joinable()) loop.join();
    return exit_code;
  }

  AppHandle handle() const { return app.handle(); }

  std::vector<RunEventKind> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RunEventKind> events_;
};

}  // namespace talvero::framework::testing
