#pragma once
// Building and running the application: services are registered in order and
// initialised in that order by `build`; `run` drives the event loop until an
// exit is asked for and answers the exit code.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/app_handle.h"
#include "framework/context.h"
#include "framework/invoke.h"
#include "util/result.h"

namespace talvero::framework {

class Backend;

enum class RunEventKind {
  Ready,   // the loop runs: configured windows are made, then the setup hook runs
  Reopen,    // the user asked for the app again (no Linux source; tests inject it)
  PageLeft,  // a window's page is gone (closed, reloaded or replaced); `window_label` says whose
  Exit,      // the loop ended; clean-up runs once
};

struct RunEvent {
  RunEventKind kind;
  std::string window_label;  // PageLeft only
};

// A framework service (opener, OS info, single instance, launch at login,
// floating panel, ...). `init` runs in registration order during `build`;
// `cleanup` runs once at exit, in reverse order.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  virtual util::Status init(AppHandle app) = 0;
  virtual void cleanup() {}
  // True when this service found another running instance and handed the
  // launch over to it; the build then ends with `App::handed_over()`.
  virtual bool handed_over() const { return false; }
};

using SetupHook = std::function<util::Status(AppHandle app)>;
using RunEventHandler = std::function<void(AppHandle app, const RunEvent& event)>;

class App {
 public:
  AppHandle handle() const { return handle_; }
  // True when another instance took over this launch: nothing was made, and
  // `run` answers 0 at once.
  bool handed_over() const { return handed_over_; }
  // Runs the loop on the backend's main thread until an exit is asked for;
  // answers the exit code. Ready: create the `create_at_start` windows, then
  // call the setup hook (an error there is written as
  // "Failed to setup app: {}" and ends the loop with 101); then `on_event`.
  int run(RunEventHandler on_event);

 private:
  friend class AppBuilder;
  AppHandle handle_;
  bool handed_over_ = false;
};

class AppBuilder {
 public:
  // `invoke_key` is the per-launch secret written into every page's bridge
  // script; a page request without it is refused.
  AppBuilder(std::shared_ptr<Backend> backend, std::string invoke_key);

  AppBuilder& service(std::unique_ptr<Service> service);
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    return manage_type(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(InvokeHandler handler);

  // Initialises the services in registration order; the first failure is the
  // build's error.
  util::Result<App> build(Context context);

 private:
  AppBuilder& manage_type(std::type_index type, std::shared_ptr<void> value);

  std::shared_ptr<Backend> backend_;
  std::string invoke_key_;
  std::vector<std::unique_ptr<Service>> services_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
  SetupHook setup_;
  InvokeHandler invoke_handler_;
};

}  // namespace talvero::framework
