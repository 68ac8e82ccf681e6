#pragma once
// The running application behind every AppHandle: the backend, the context,
// the managed states, the services, the invoke key and handler, the setup
// hook and the run-event handler.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/app.h"
#include "framework/backend.h"
#include "framework/context.h"
#include "framework/invoke.h"
#include "framework/window.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::framework {
class Tray;
}

namespace talvero::framework::detail {

struct CoreParts {
  std::shared_ptr<Backend> backend;
  std::string invoke_key;
  Context context;
  std::vector<std::unique_ptr<Service>> services;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
  SetupHook setup;
  InvokeHandler invoke_handler;
};

class AppCore final : public BackendHost, public std::enable_shared_from_this<AppCore> {
 public:
  explicit AppCore(CoreParts parts);
  ~AppCore() override;

  AppHandle handle() { return AppHandle(shared_from_this()); }
  Backend& backend() const { return *backend_; }
  const Context& context() const { return context_; }

  // ---- states (any thread; the registry is locked for the lookup only)
  std::shared_ptr<void> state(std::type_index type) const;

  // ---- services
  // Initialises the services in order; the first failure is the answer. Stops
  // early when a service handed the launch over to another instance.
  util::Status init_services();
  bool handed_over() const { return handed_over_; }
  LaunchAtLogin& launch_at_login() const;
  Opener& opener() const;
  // Main thread only (AppHandle::show_tray marshals).
  Tray& tray() const;

  // ---- loop
  bool is_main_thread() const { return backend_->is_main_thread(); }
  util::Status run_on_main(std::function<void()> task) const;
  void run_while_serving(std::function<void()> job) const;
  int run(RunEventHandler on_event);
  void exit(int code);
  void set_activation_policy(ActivationPolicy policy) { activation_policy_ = policy; }
  ActivationPolicy activation_policy() const { return activation_policy_; }

  // ---- events (any thread); no target: every window
  util::Status emit(const std::optional<std::string>& target, std::string_view event,
                    const util::Json& payload) const;
  std::uint64_t next_listener_id() { return ++last_listener_id_; }

  // ---- windows
  util::Result<std::shared_ptr<Window>> create_window(const WindowConfig& config);
  // The configuration a window was created from (main thread only).
  std::optional<WindowConfig> created_window_config(std::string_view label) const;

  // ---- BackendHost (main thread)
  const std::string& invoke_key() const override { return invoke_key_; }
  const AssetTable* assets() const override { return context_.assets; }
  const std::string& content_security_policy() const override { return context_.content_security_policy; }
  void on_ready() override;
  void on_reopen() override;
  void on_page_request(PageRequest request, PageReply reply) override;
  void on_quit_signal() override;
  void on_page_left(const std::string& label) override;
  void on_exit(int code) override;

 private:
  util::Status create_window_on_main(const WindowConfig& config);
  void dispatch_command(PageRequest request, PageReply reply);
  void notify(RunEventKind kind, std::string window_label = {});
  void cleanup_services(std::size_t count);
  void cleanup_once();

  std::shared_ptr<Backend> backend_;
  std::string invoke_key_;
  Context context_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  InvokeHandler invoke_handler_;
  RunEventHandler on_event_;

  mutable std::mutex states_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

  LaunchAtLogin* launch_at_login_ = nullptr;
  Opener* opener_ = nullptr;
  Tray* tray_ = nullptr;

  std::size_t initialised_services_ = 0;
  bool handed_over_ = false;
  std::atomic<bool> cleaned_up_{false};
  std::atomic<bool> ended_without_loop_{false};
  std::atomic<int> exit_code_{0};
  std::atomic<ActivationPolicy> activation_policy_{ActivationPolicy::Regular};
  std::atomic<std::uint64_t> last_listener_id_{0};

  std::map<std::string, WindowConfig, std::less<>> created_windows_;  // main thread only
  // Page requests that came while the setup hook ran, answered after it
  // (main thread only).
  bool in_setup_ = false;
  std::vector<std::pair<PageRequest, PageReply>> held_requests_;
};

}  // namespace talvero::framework::detail
