#include "managers/recording_start.h"

#include <mutex>
#include <thread>

#include "backend/auth_state.h"
#include "managers/capture_thread.h"
#include "managers/frontmost_app_context.h"
#include "framework/app_event_sink.h"
#include "util/event_sink.h"
#include "util/page_events.h"
#include "managers/recording_services.h"
#include "speech/model_folders.h"
#include "store/setting_values.h"
#include "store/stt_engine.h"
#include "util/guard.h"

namespace talvero::managers {

namespace {

constexpr std::string_view kOverlayWindowLabel = "recording_overlay";

bool may_record(const util::Json& auth) {
  if (!auth.is_object()) return false;
  auto authenticated = auth.find("authenticated");
  auto needs_onboarding = auth.find("needsOnboarding");
  return authenticated != auth.end() && authenticated->is_boolean() && authenticated->get<bool>() &&
         needs_onboarding != auth.end() && needs_onboarding->is_boolean() && !needs_onboarding->get<bool>();
}

// The local-model check; none when recording may go on.
std::optional<std::string> missing_local_model(const framework::AppHandle& app, store::StoreCells& store) {
  if (backend::cloud_available(store)) return std::nullopt;
  const store::SettingValues settings = store::read_setting_values(store);
  if (settings.transcription_mode() != "local") return std::nullopt;
  bool canary = settings.stt_engine() == store::kCanaryEngine;
  const speech::ModelLocation& location = canary ? speech::kCanaryModelLocation : speech::kParakeetModelLocation;
  auto dir = speech::model_dir(app.app_data_dir(), location);
  if (!dir) return missing_model_message(dir.error());
  auto checked = canary ? check_canary_model_files(dir.value()) : check_parakeet_model_files(dir.value());
  if (!checked) return missing_model_message(checked.error());
  return std::nullopt;
}

}  // namespace

std::string missing_model_message(std::string_view) {
  return "No local transcription model is installed. Install a local model in Settings.";
}

util::Status check_parakeet_model_files(const std::filesystem::path& model_dir) {
  return speech::check_model_files(model_dir, speech::kParakeetModelLocation.required_files);
}

util::Status check_canary_model_files(const std::filesystem::path& model_dir) {
  return speech::check_model_files(model_dir, speech::kCanaryModelLocation.required_files);
}

util::Status start_recording_session(framework::AppHandle app, AudioRecordingManager& manager,
                                     TriggerSource trigger) {
  std::lock_guard operation(manager.operation_lock);
  util::EventSink emit = framework::app_event_sink(app);
  auto refuse = [&](std::string text) -> util::Status {
    util::emit_event(emit, util::events::kRecordingError, util::Json(text));
    return util::fail(std::move(text));
  };

  auto services = app.state<RecordingServices>();
  std::shared_ptr<store::StoreCells> store = services ? services->store : nullptr;
  if (!store || !may_record(backend::cached_auth_state(*store))) return refuse(std::string(kSignInText));
  if (manager.is_processing->load()) return refuse(std::string(kStillProcessingText));
  if (auto missing = missing_local_model(app, *store)) {
    if (services && services->overlay.show_error) services->overlay.show_error("Install local model");
    return refuse(*missing);
  }
  if (!services) return refuse("Failed to initialize microphone worker: recording services are not available");

  bool expected = false;
  if (!manager.is_recording->compare_exchange_strong(expected, true)) return {};

  manager.trigger_source.with([&](TriggerSource& source) { source = trigger; });
  manager.front_app.with([&](std::optional<FrontAppContext>& front) {
    front = get_frontmost_app_context(services->frontmost_app.get());
  });
  util::emit_event(emit, util::events::kRecordingPreparing, util::Json(nullptr));

  auto fail_start = [&](std::string text) -> util::Status {
    manager.is_recording->store(false);
    manager.level->store(0.0f);
    manager.started_at.with([](auto& started) { started.reset(); });
    return refuse(std::move(text));
  };

  manager.samples->with([](std::vector<float>& samples) { samples.clear(); });
  auto selected = manager.selected_microphone.with([](const std::optional<std::string>& name) { return name; });

  auto [start_sender, start_receiver] = util::make_channel<StartResult>(1);
  auto [stop_sender, stop_receiver] = util::make_channel<std::monostate>();
  CaptureThreadInputs inputs{
      selected,
      CaptureCells{manager.samples, manager.is_recording, manager.level},
      CaptureEnvironment{services->audio_host, services->clock, emit,
                         services->overlay.panel_exists},
      std::move(start_sender),
      std::move(stop_receiver),
  };
  std::thread thread;
  try {
    thread = std::thread([inputs = std::move(inputs)]() mutable {
      (void)util::guarded("capture thread", [&] { capture_thread_main(std::move(inputs)); });
    });
  } catch (const std::system_error& error) {
    return fail_start(std::string("Failed to initialize microphone worker: ") + error.what());
  }

  auto result = start_receiver.recv();
  if (!result) {
    thread.join();
    return fail_start("Failed to initialize microphone worker: receiving on a closed channel");
  }
  if (!result->ok()) {
    thread.join();
    return fail_start(result->error());
  }
  CaptureStarted started = std::move(*result).value();

  manager.capture_session.with([&](std::optional<CaptureSession>& session) {
    session.emplace(std::move(stop_sender), started.device_name, std::move(thread), started.sample_rate);
  });
  util::emit_event(emit, util::events::kRecordingStarted, util::Json(std::string(trigger_source_text(trigger))));
  const RecordingOverlay& overlay = services->overlay;
  bool forwarded = overlay.forward_state_to_footer && overlay.forward_state_to_footer("recording");
  if (!forwarded && overlay.show_state) overlay.show_state("recording");
  util::emit_event(emit, util::events::kRecordingSpeechState, util::Json{{"speechDetected", false}});
  manager.started_at.with([&](auto& at) { at = services->clock->steady_now(); });
  return {};
}

}  // namespace talvero::managers
