#include "app/run.h"

#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "app/app_state.h"
#include "app/context_thread.h"
#include "app/generate_context.h"
#include "app/invoke_key.h"
#include "app/run_events.h"
#include "app/setup.h"
#include "framework/backend.h"
#include "framework/services/single_instance.h"
#include "framework/services/xdg_launch_at_login.h"
#include "managers/audio_recording_manager.h"
#include "pipeline/insertion/paste_restore.h"
#include "platform/accessibility_trust.h"
#include "platform/applications.h"
#include "platform/clipboard.h"
#include "platform/key_sender.h"
#include "platform/paste_scout.h"
#include "platform/key_source.h"
#include "platform/keychain.h"
#include "platform/screen_capture.h"
#include "managers/recording_services.h"
#include "overlay/overlay_context.h"
#include "util/log.h"

namespace talvero::app {

namespace {

// The autostart entry starts this very executable.
std::filesystem::path own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string(kPackageName);
  return path;
}

int start_failed(const std::string& message) {
  util::log_line(message);
  return kStartFailedStatus;
}

std::shared_ptr<managers::RecordingServices> make_recording_services(
    std::shared_ptr<store::StoreCells> store, std::shared_ptr<platform::AudioHost> audio_host,
    std::shared_ptr<platform::FrontmostAppProvider> frontmost_app, std::shared_ptr<const util::Clock> clock) {
  auto services = std::make_shared<managers::RecordingServices>();
  services->store = std::move(store);
  services->audio_host = std::move(audio_host);
  services->frontmost_app = std::move(frontmost_app);
  services->clock = std::move(clock);
  return services;
}

}  // namespace

int run(std::shared_ptr<framework::Backend> backend, RunOptions options) {
  auto key = make_invoke_key();
  if (!key) return start_failed(key.error());
  // The backend's clock is the application's one clock.
  auto clock = backend->clock();
  framework::AppBuilder builder(std::move(backend), std::move(key).value());

  if (options.opener) builder.service(std::move(options.opener));
  // The tray, shown by the setup hook.
  if (options.tray) builder.service(std::move(options.tray));

  // OS information: the framework's page bridge answers the pages' OS
  // questions itself, so there is no service object to register.

  auto state = std::make_shared<AppState>();
  builder.manage(state);
  // The keychain of the sign-in secrets, reached by the account code.
  // Without one, every keychain step answers the account code's own error.
  if (options.keychain) builder.manage(std::move(options.keychain));

  // Single instance: a second launch hands over here and ends with 0.
  auto socket_path = options.single_instance_socket.empty()
                         ? framework::single_instance_socket_path(kIdentifier)
                         : options.single_instance_socket;
  builder.service(std::make_unique<framework::SingleInstance>(socket_path, on_second_instance));

  // Launch at login, an autostart entry named after the product.
  builder.service(std::make_unique<framework::XdgLaunchAtLogin>(std::string(kProductName), own_executable()));

  // The floating overlay panel's shared state (generation, mode, follow-up).
  builder.manage(std::make_shared<overlay::OverlayContext>());

  // The one shared recording manager, and what its recordings use.
  builder.manage(std::make_shared<managers::AudioRecordingManager>());
  builder.manage(make_recording_services(state->store, std::move(options.audio_host),
                                         std::move(options.frontmost_app), std::move(clock)));

  // Text insertion: the clipboard, the key sender and the one pending
  // clipboard restore that every paste shares.
  if (options.clipboard) builder.manage(std::move(options.clipboard));
  if (options.key_sender) builder.manage(std::move(options.key_sender));
  if (options.paste_scout) builder.manage(std::move(options.paste_scout));
  builder.manage(std::make_shared<pipeline::PasteRestore>());

  // The session's keys and the accessibility trust check, reached by the
  // shortcut code and the permission commands.
  if (options.key_source) builder.manage(std::move(options.key_source));
  if (options.accessibility_trust) builder.manage(std::move(options.accessibility_trust));

  if (options.screen_capture) builder.manage(std::move(options.screen_capture));
  if (options.applications) builder.manage(std::move(options.applications));

  builder.setup(options.setup ? std::move(options.setup) : framework::SetupHook(setup_app));

  if (options.invoke_handler) builder.invoke_handler(std::move(options.invoke_handler));

  // The configuration, on a thread with an 8 MiB stack.
  auto context = build_context_on_large_stack(generate_context);
  if (!context) return start_failed(context.error());

  // The application; the services start in registration order.
  auto app = builder.build(std::move(context).value());
  if (!app) return start_failed("error while building the application: " + app.error());
  if (app.value().handed_over()) return 0;

  const int code = app.value().run(on_run_event);
  // A save still running on another thread (a dictation's history item)
  // finishes before the process ends; none starts after it.
  store::end_saves(*state->store);
  return code;
}

}  // namespace talvero::app
