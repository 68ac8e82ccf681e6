#include "framework/app_handle.h"

#include "framework/detail/app_core.h"
#include "framework/detail/missing_services.h"
#include "framework/launch_at_login.h"
#include "framework/opener.h"
#include "framework/services/paths.h"
#include "framework/tray.h"
#include "framework/window.h"

namespace talvero::framework {

std::shared_ptr<void> AppHandle::state_by_type(std::type_index type) const {
  return core_ ? core_->state(type) : nullptr;
}

bool AppHandle::is_main_thread() const { return core_ && core_->is_main_thread(); }

void AppHandle::run_while_serving(std::function<void()> job) const {
  if (core_) {
    core_->run_while_serving(std::move(job));
  } else {
    // Without a core there is no loop to serve, but the job is still run, here on the caller's
    // thread, and never dropped.
    job();
  }
}

util::Status AppHandle::run_on_main(std::function<void()> task) const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  return core_->run_on_main(std::move(task));
}

util::Status AppHandle::run_on_main_after(std::chrono::milliseconds delay,
                                          std::function<void()> task) const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  // The delayed task goes straight to the backend, whose refusal is reported with the same text as
  // an empty handle.
  if (!core_->backend().post_after(delay, std::move(task))) return util::fail(std::string(kLoopNotRunningText));
  return {};
}

std::shared_ptr<const util::Clock> AppHandle::clock() const {
  return core_ ? core_->backend().clock() : util::system_clock();
}

util::Status AppHandle::emit(std::string_view event, const util::Json& payload) const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  // No label means the event has no single target and goes to all pages; emit_to passes a label
  // instead.
  return core_->emit(std::nullopt, event, payload);
}

util::Status AppHandle::emit_to(std::string_view window_label, std::string_view event,
                                const util::Json& payload) const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  return core_->emit(std::string(window_label), event, payload);
}

std::shared_ptr<Window> AppHandle::get_window(std::string_view label) const {
  if (!core_) return nullptr;
  auto core = core_;
  // The task owns its copies of the core and the label, so it does not depend on the caller's
  // string view.
  auto exists = run_on_main_sync([core, name = std::string(label)] {
    return core->backend().has_window(name);
  });
  // Two different tests: the first is whether the main thread could be asked, the second is its
  // answer.
  if (!exists || !exists.value()) return nullptr;
  // Makes a new wrapper on each call, so compare windows by label and not by pointer. Off the main
  // thread, the window may already be gone when the caller uses it.
  return std::make_shared<Window>(core_, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const {
  if (!core_) return {};
  auto core = core_;
  auto labels = run_on_main_sync([core] { return core->backend().window_labels(); });
  return labels ? std::move(labels).value() : std::vector<std::string>{};
}

util::Result<std::shared_ptr<Window>> AppHandle::create_window(const WindowConfig& config) const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  return core_->create_window(config);
}

std::optional<WindowConfig> AppHandle::configured_window(std::string_view label) const {
  if (!core_) return std::nullopt;
  // Reads the start-up configuration, not the live windows, so a window that was closed is still
  // found. The first matching label wins and the caller gets a copy.
  for (const auto& config : core_->context().windows) {
    if (config.label == label) return config;
  }
  return std::nullopt;
}

std::vector<Monitor> AppHandle::available_monitors() const {
  if (!core_) return {};
  auto core = core_;
  auto monitors = run_on_main_sync([core] { return core->backend().monitors(); });
  return monitors ? std::move(monitors).value() : std::vector<Monitor>{};
}

std::optional<Monitor> AppHandle::primary_monitor() const {
  auto monitors = available_monitors();
  if (monitors.empty()) return std::nullopt;
  // The backend's order decides: the first monitor it lists counts as the primary one.
  return monitors.front();
}

util::Result<PhysicalPosition> AppHandle::cursor_position() const {
  if (!core_) return util::fail(std::string(kLoopNotRunningText));
  auto core = core_;
  auto position = run_on_main_sync([core] { return core->backend().cursor_position(); });
  if (!position) return util::fail(position.error());
  return std::move(position).value();
}

const AppIdentity& AppHandle::identity() const {
  // Static because a reference is returned and must outlive the call.
  static const AppIdentity kNone;
  return core_ ? core_->context().identity : kNone;
}

util::Status AppHandle::set_activation_policy(ActivationPolicy policy) const {
  // An empty handle ignores the policy and still reports success, unlike the calls that post or
  // emit.
  if (core_) core_->set_activation_policy(policy);
  return {};
}

const RgbaImage* AppHandle::default_window_icon() const {
  return core_ ? core_->context().default_window_icon : nullptr;
}

ActivationPolicy AppHandle::activation_policy() const {
  return core_ ? core_->activation_policy() : ActivationPolicy::Regular;
}

void AppHandle::exit(int code) const {
  if (core_) core_->exit(code);
}

LaunchAtLogin& AppHandle::launch_at_login() const {
  return core_ ? core_->launch_at_login() : detail::missing_launch_at_login();
}

Opener& AppHandle::opener() const {
  return core_ ? core_->opener() : detail::missing_opener();
}

util::Status AppHandle::show_tray(const RgbaImage& icon, std::string_view title,
                                  const std::vector<TrayMenuItem>& menu,
                                  std::function<void(const std::string& item_id)> on_activate) const {
  if (!core_) return detail::missing_tray().show(icon, title, menu, std::move(on_activate));
  auto core = core_;
  // The caller waits, so the references stay valid on the main thread.
  auto shown = run_on_main_sync([&, core]() mutable {
    return core->tray().show(icon, title, menu, std::move(on_activate));
  });
  // The result has two layers: the outer error means the task did not run on the main thread, the
  // inner status is the tray's own.
  if (!shown) return util::fail(shown.error());
  return std::move(shown).value();
}

void AppHandle::remove_tray() const {
  if (!core_) return;
  auto core = core_;
  (void)run_on_main_sync([core] { core->tray().remove(); });
}

util::Result<std::filesystem::path> AppHandle::app_data_dir() const {
  return framework::app_data_dir(identity().identifier);
}

}  // namespace talvero::framework
