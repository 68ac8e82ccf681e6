/*
 * Passes two settings on to the parts that act on them. The launch switch returns the service's
 * own status, while the microphone name is moved into the manager's cell inside its `with`
 * callback.
 */
#include "app/apply_settings.h"

#include <utility>

#include "framework/launch_at_login.h"

namespace talvero::app {

util::Status apply_launch_at_startup(const framework::AppHandle& app, bool enabled) {
  auto& service = app.launch_at_login();
  return enabled ? service.enable() : service.disable();
}

util::Status apply_selected_microphone(managers::AudioRecordingManager& manager,
                                       std::optional<std::string> device_name) {
  // A C++ mutex is never poisoned, so this cannot fail.
  manager.selected_microphone.with([&](std::optional<std::string>& selected) { selected = std::move(device_name); });
  return {};
}

}  // namespace talvero::app
