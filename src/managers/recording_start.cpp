/*
 * Takes a start request from its refusal checks to an announced recording.
 * `start_recording_session` checks, claims the recording flag and launches the capture thread
 * under `operation_lock`, then lets go of the lock. `settle_start` waits for the thread's report,
 * takes the lock again and either stores the session or undoes the start. `pending_start` covers
 * the gap between the two: a stop that comes then only marks it, and `settle_start` carries it
 * out. On the main thread the settling normally moves to a detached thread, so success there means
 * only that the capture was launched.
 */
#include "managers/recording_start.h"

#include <mutex>
#include <thread>

#include "backend/auth_state.h"
#include "managers/capture_thread.h"
#include "managers/recording_stop.h"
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

// Both fields must be present as real booleans. {"authenticated": true} alone is refused, because
// a missing `needsOnboarding` does not count as false.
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
  // Any engine setting other than Canary is checked against the Parakeet files.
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

namespace {

// A capture thread launched by a start, until it reports.
struct LaunchedCapture {
  // Must be joined or moved on before this struct goes away: destroying a joinable `std::thread`
  // terminates the process.
  std::thread thread;
  util::Receiver<StartResult> start_result;
  util::Sender<std::monostate> stop_sender;
};

util::Status emit_refusal(const util::EventSink& emit, std::string text) {
  util::emit_event(emit, util::events::kRecordingError, util::Json(text));
  return util::fail(std::move(text));
}

// The failure path: the recording flag, level and start time are cleared.
util::Status fail_start(const util::EventSink& emit, AudioRecordingManager& manager, std::string text) {
  // `start_recording_session` set this flag before the launch. Left true, it would make later
  // starts answer success without doing anything.
  manager.is_recording->store(false);
  manager.level->store(0.0f);
  manager.started_at.with([](auto& started) { started.reset(); });
  return emit_refusal(emit, std::move(text));
}

// Waits for the capture thread's report without holding `operation_lock`
// (a stop meanwhile is kept in `pending_start`), then settles the start under
// it, and runs that stop last.
util::Status settle_start(const framework::AppHandle& app, AudioRecordingManager& manager, TriggerSource trigger,
                          LaunchedCapture launched) {
  auto result = launched.start_result.recv();
  std::lock_guard operation(manager.operation_lock);
  // Read and cleared in one step under `operation_lock`. A stop that comes later waits for the
  // lock, finds nothing pending and runs as an ordinary stop.
  bool stop_requested = manager.pending_start.with([](std::optional<PendingStart>& pending) {
    bool requested = pending && pending->stop_requested;
    pending.reset();
    return requested;
  });
  util::EventSink emit = framework::app_event_sink(app);
  auto services = app.state<RecordingServices>();

  util::Status status;
  if (!result) {
    // An empty result means the channel closed without a report. The lock is held during the join,
    // so no new start can overlap the old thread.
    launched.thread.join();
    status = fail_start(emit, manager, "Failed to initialize microphone worker: receiving on a closed channel");
  } else if (!result->ok()) {
    launched.thread.join();
    status = fail_start(emit, manager, result->error());
  } else {
    CaptureStarted started = std::move(*result).value();
    manager.capture_session.with([&](std::optional<CaptureSession>& session) {
      // From here the session owns the thread and its stop sender; `stop_held_recording` takes
      // both out to end the capture.
      session.emplace(std::move(launched.stop_sender), started.device_name, std::move(launched.thread),
                      started.sample_rate);
    });
    util::emit_event(emit, util::events::kRecordingStarted, util::Json(std::string(trigger_source_text(trigger))));
    if (services) {
      const RecordingOverlay& overlay = services->overlay;
      bool forwarded = overlay.forward_state_to_footer && overlay.forward_state_to_footer("recording");
      if (!forwarded && overlay.show_state) overlay.show_state("recording");
    }
    util::emit_event(emit, util::events::kRecordingSpeechState, util::Json{{"speechDetected", false}});
    std::shared_ptr<const util::Clock> clock = services ? services->clock : util::system_clock();
    // Set only once the microphone is open, so the wait for it does not count towards the minimum
    // length. A stop 200 ms after this point is too short, however long the opening took.
    manager.started_at.with([&](auto& at) { at = clock->steady_now(); });
  }
  // Runs after the session and start time are stored, so that it finds them, and still under
  // `operation_lock`. After a failed start the recording flag is already false and this does
  // nothing.
  if (stop_requested) (void)stop_held_recording(app, manager);
  return status;
}

// Settles the start on a thread of its own, so that the main thread never
// waits on the sound server. False when that cannot be done here (the
// manager is not the application's, or no thread can be made).
bool settle_start_later(const framework::AppHandle& app, AudioRecordingManager& manager, TriggerSource trigger,
                        LaunchedCapture& launched) {
  // The detached thread needs shared ownership to keep the manager alive. A manager that is not
  // the application's cannot be held that way, so the caller settles the start itself.
  std::shared_ptr<AudioRecordingManager> held = app.state<AudioRecordingManager>();
  if (held.get() != &manager) return false;
  // Shared with the lambda, so that the launch can still be reached and handed back if creating
  // the thread throws.
  auto box = std::make_shared<LaunchedCapture>(std::move(launched));
  try {
    std::thread([weak = app.weak(), held, trigger, box] {
      (void)util::guarded("recording start", [&] {
        framework::AppHandle running = weak.lock();
        if (running) {
          (void)settle_start(running, *held, trigger, std::move(*box));
          return;
        }
        // The application is gone: the capture ends with its stop sender.
        (void)box->start_result.recv();
        // Must come before the join, which would otherwise wait for a capture that nobody has told
        // to end.
        box->stop_sender.reset();
        box->thread.join();
      });
    }).detach();
    return true;
  } catch (const std::system_error&) {
    launched = std::move(*box);
    return false;
  }
}

}  // namespace

util::Status start_recording_session(framework::AppHandle app, AudioRecordingManager& manager,
                                     TriggerSource trigger) {
  std::unique_lock operation(manager.operation_lock);
  util::EventSink emit = framework::app_event_sink(app);
  auto refuse = [&](std::string text) { return emit_refusal(emit, std::move(text)); };

  auto services = app.state<RecordingServices>();
  std::shared_ptr<store::StoreCells> store = services ? services->store : nullptr;
  // Without services or a store there is no account state to read, which is answered like a
  // signed-out user.
  if (!store || !may_record(backend::cached_auth_state(*store))) return refuse(std::string(kSignInText));
  if (manager.is_processing->load()) return refuse(std::string(kStillProcessingText));
  if (auto missing = missing_local_model(app, *store)) {
    if (services && services->overlay.show_error) services->overlay.show_error("Install local model");
    return refuse(*missing);
  }
  if (!services) return refuse("Failed to initialize microphone worker: recording services are not available");

  bool expected = false;
  // Claims the recording; a start that finds it claimed succeeds silently. The flag must be true
  // before the capture thread runs, because `on_input_data` drops buffers while it is false.
  // Failures after this point go through `fail_start`.
  if (!manager.is_recording->compare_exchange_strong(expected, true)) return {};
  // One deadline for every wait of this start on the sound server.
  platform::AnswerDeadline deadline = platform::answer_deadline_from_now();

  manager.trigger_source.with([&](TriggerSource& source) { source = trigger; });
  manager.front_app.with([&](std::optional<FrontAppContext>& front) {
    front = get_frontmost_app_context(services->frontmost_app.get());
  });
  util::emit_event(emit, util::events::kRecordingPreparing, util::Json(nullptr));

  // Emptied before the capture thread exists; any later and the first new audio could be lost.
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
      deadline,
  };
  LaunchedCapture launched{{}, std::move(start_receiver), std::move(stop_sender)};
  try {
    launched.thread = std::thread([inputs = std::move(inputs)]() mutable {
      (void)util::guarded("capture thread", [&] { capture_thread_main(std::move(inputs)); });
    });
  } catch (const std::system_error& error) {
    // No thread was made and `pending_start` is not yet set, so there is nothing to join or clear
    // besides the manager's cells.
    return fail_start(emit, manager, std::string("Failed to initialize microphone worker: ") + error.what());
  }
  // Must be set before the lock is released. Otherwise a stop could clear the recording flag and
  // find no session, after which `settle_start` would store a running capture for a recording that
  // had already been stopped.
  manager.pending_start.with([](std::optional<PendingStart>& pending) { pending.emplace(); });
  operation.unlock();

  // On the main thread the start answers once the capture thread runs; how it
  // ends reaches the pages as `recording-started` or `recording-error`.
  if (app.is_main_thread() && settle_start_later(app, manager, trigger, launched)) return {};
  return settle_start(app, manager, trigger, std::move(launched));
}

}  // namespace talvero::managers
