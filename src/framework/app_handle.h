#pragma once
// The application handle: a cheap copyable reference to the running
// application, safe to use from any thread. Sub-systems reach windows, events,
// the main thread, the managed states and the services only through it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/geometry.h"
#include "framework/window_config.h"
#include "util/clock.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::framework {

namespace detail {
class AppCore;
}

// The answer of every request for the main thread once its loop has ended
// (or for a handle that refers to no application).
inline constexpr std::string_view kLoopNotRunningText = "event loop is not running";

struct AppIdentity {
  std::string product_name;  // "Talvero"
  std::string version;       // "1.4.7"
  std::string identifier;    // "com.talverohq.desktop"
  std::string package_name;  // "talvero"
};

// Recorded only: Linux has no Dock activation policy.
enum class ActivationPolicy { Regular, Accessory, Prohibited };

class Window;
class LaunchAtLogin;
class Opener;
class WeakAppHandle;
struct RgbaImage;
struct TrayMenuItem;

class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  // ---- managed states (type -> shared value); none when not managed
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_by_type(typeid(T)));
  }

  // ---- main thread
  bool is_main_thread() const;
  // Runs `task` on the main thread: at once when already there, else queued
  // (FIFO per sender). Fails with "event loop is not running" after the loop ended.
  util::Status run_on_main(std::function<void()> task) const;
  // Runs `task` on the main thread once `delay` has passed (a timer of the
  // main loop: it never outlives the application). Fails with "event loop is
  // not running" after the loop ended.
  util::Status run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) const;
  // Runs `task` on the main thread and waits for it. Never call it from a
  // thread that the main thread may be waiting for.
  template <class F>
  auto run_on_main_sync(F task) const -> util::Result<decltype(task())>;

  // Main thread only, for a blocking step of the setup hook: runs `job` on a
  // worker thread while the loop goes on serving the pages' files and web
  // processes, and returns when it has ended. Page commands that arrive
  // meanwhile wait until the setup hook has finished.
  void run_while_serving(std::function<void()> job) const;

  // The application's clock (the backend's): every time rule and every stored
  // time reads it, so a test's manual clock pins them all. The system clock
  // for a handle that refers to no application.
  std::shared_ptr<const util::Clock> clock() const;

  // ---- events; the payload is written as JSON text with sorted keys
  // To every page of every window (window-scoped listeners receive it too).
  util::Status emit(std::string_view event, const util::Json& payload) const;
  // To the pages of one window.
  util::Status emit_to(std::string_view window_label, std::string_view event,
                       const util::Json& payload) const;

  // ---- windows
  std::shared_ptr<Window> get_window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  // Creates a window from a configuration (main thread work is done on the main thread).
  util::Result<std::shared_ptr<Window>> create_window(const WindowConfig& config) const;
  // The configured window list (the "main" entry).
  std::optional<WindowConfig> configured_window(std::string_view label) const;
  std::vector<Monitor> available_monitors() const;
  std::optional<Monitor> primary_monitor() const;
  util::Result<PhysicalPosition> cursor_position() const;

  // ---- application
  const AppIdentity& identity() const;
  // The configured default window icon; none when the configuration has none.
  const RgbaImage* default_window_icon() const;
  util::Status set_activation_policy(ActivationPolicy policy) const;
  ActivationPolicy activation_policy() const;
  // Asks the loop to end with `code`; when that cannot be delivered the
  // clean-up runs once and the process exits at once.
  void exit(int code) const;

  // ---- services
  LaunchAtLogin& launch_at_login() const;
  Opener& opener() const;
  // The tray service, called on the main thread from any thread (waiting for
  // it). Fails with "no tray is available" when none was registered.
  util::Status show_tray(const RgbaImage& icon, std::string_view title, const std::vector<TrayMenuItem>& menu,
                         std::function<void(const std::string& item_id)> on_activate) const;
  void remove_tray() const;
  // $XDG_DATA_HOME/<identifier> (default ~/.local/share/<identifier>); creates
  // nothing; fails only when no home folder is known.
  util::Result<std::filesystem::path> app_data_dir() const;

  explicit operator bool() const { return core_ != nullptr; }
  detail::AppCore& core() const { return *core_; }

  // A reference that does not keep the application alive. Closures stored in
  // state the application owns (managed states, services, threads it starts)
  // hold this, or the application and its states are never freed.
  WeakAppHandle weak() const;

 private:
  friend class WeakAppHandle;
  std::shared_ptr<void> state_by_type(std::type_index type) const;
  std::shared_ptr<detail::AppCore> core_;
};

class WeakAppHandle {
 public:
  WeakAppHandle() = default;
  // An empty handle once the application is gone (or for a default handle).
  AppHandle lock() const { return AppHandle(core_.lock()); }
  // Whether the application is gone, without holding it even briefly (a
  // thread that held the last reference would free it).
  bool expired() const { return core_.expired(); }

 private:
  friend class AppHandle;
  explicit WeakAppHandle(std::weak_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  std::weak_ptr<detail::AppCore> core_;
};

inline WeakAppHandle AppHandle::weak() const { return WeakAppHandle(core_); }

template <class F>
auto AppHandle::run_on_main_sync(F task) const -> util::Result<decltype(task())> {
  using R = decltype(task());
  if (is_main_thread()) {
    if constexpr (std::is_void_v<R>) {
      task();
      return {};
    } else {
      return task();
    }
  }
  auto promise = std::make_shared<std::promise<util::Result<R>>>();
  auto future = promise->get_future();
  auto posted = run_on_main([promise, task = std::move(task)]() mutable {
    if constexpr (std::is_void_v<R>) {
      task();
      promise->set_value(util::Result<void>{});
    } else {
      promise->set_value(util::Result<R>(task()));
    }
  });
  if (!posted) return util::fail(posted.error());
  try {
    return future.get();
  } catch (const std::future_error&) {
    // The loop ended and dropped the task before running it.
    return util::fail(std::string(kLoopNotRunningText));
  }
}

}  // namespace talvero::framework
