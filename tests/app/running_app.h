#pragma once
// `run` on its own thread, which becomes the headless main thread, with the
// product's dispatcher and the options a test hands in.

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "app/run.h"
#include "commands/dispatch_command.h"
#include "framework/headless/headless_backend.h"

namespace talvero::app {

// `run` on its own thread, which becomes the headless main thread. The setup
// hook hands the application handle to the test.
class RunningApp {
 public:
  explicit RunningApp(std::filesystem::path socket, RunOptions options = {}) {
    options.single_instance_socket = std::move(socket);
    options.invoke_handler = commands::dispatch_command;
    options.setup = [this](framework::AppHandle ready_app) {
      handle_.set_value(ready_app);
      return util::Status{};
    };
    loop_ = std::jthread([this, options = std::move(options)]() mutable {
      int code = run(backend_, std::move(options));
      // A start that never reached the setup hook leaves the handle empty.
      try {
        handle_.set_value({});
      } catch (const std::future_error&) {
      }
      exit_code_.set_value(code);
    });
    app = handle_.get_future().get();
    if (app) backend_->wait_until_ready();
  }
  ~RunningApp() {
    if (app && !stopped_) app.exit(0);
  }

  // Waits for the loop to end by itself; answers its code.
  int wait_for_exit() {
    stopped_ = true;
    return exit_code_.get_future().get();
  }

  int stop() {
    stopped_ = true;
    app.exit(0);
    return exit_code_.get_future().get();
  }

  std::shared_ptr<framework::headless::HeadlessBackend> backend_ =
      std::make_shared<framework::headless::HeadlessBackend>();
  framework::AppHandle app;

 private:
  std::promise<framework::AppHandle> handle_;
  std::promise<int> exit_code_;
  bool stopped_ = false;
  std::jthread loop_;
};

}  // namespace talvero::app
