/*
 * Ends a running recording and turns it into a processing job or a rejection.
 * `stop_recording_session` takes `operation_lock` and either marks a pending start or calls
 * `stop_held_recording`, which `settle_start` also calls with the lock held. The capture thread is
 * joined before the samples leave the manager, and the result is then judged by length and
 * content. `is_processing` is raised before the job is submitted and cleared by
 * `run_processing_job`, or here when the job is not accepted.
 */
#include "managers/recording_stop.h"

#include <cmath>
#include <mutex>

#include "framework/app_event_sink.h"
#include "util/event_sink.h"
#include "util/page_events.h"

namespace talvero::managers {

namespace {

struct ClearProcessingFlag {
  std::atomic<bool>* flag;
  ~ClearProcessingFlag() {
    if (flag) flag->store(false, std::memory_order_release);
  }
};

// The `microphoneName` key is always present, and stays null when no session supplied a name.
util::Json empty_payload(std::string_view reason, std::string_view message, const CapturedAudio& capture) {
  util::Json payload{{"reason", reason},
                     {"message", message},
                     {"sampleRate", capture.sample_rate},
                     {"microphoneName", nullptr}};
  if (capture.microphone_name) payload["microphoneName"] = *capture.microphone_name;
  return payload;
}

}  // namespace

std::chrono::nanoseconds recording_duration(std::size_t sample_count, std::uint32_t sample_rate,
                                            std::optional<std::chrono::nanoseconds> elapsed) {
  if (elapsed) return *elapsed;
  // 24000 samples at 48000 per second give 0.5 s, so 500000000 ns; one sample gives 20833 ns.
  double rate = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
  double nanos = std::nearbyint(static_cast<double>(sample_count) / rate * 1e9);  // ties to even
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

void run_processing_job(const ProcessingJob& job, const ProcessRecording& process_recording) {
  // Declared before `app` and so destroyed after it: the application handle is released first, and
  // only then can a new start get past its processing check.
  ClearProcessingFlag guard{job.is_processing.get()};
  auto app = job.app.lock();
  if (app && process_recording) process_recording(app, job);
}

util::Result<std::optional<CapturedAudio>> stop_recording_session(framework::AppHandle app,
                                                                  AudioRecordingManager& manager) {
  std::lock_guard operation(manager.operation_lock);
  bool kept_for_start = manager.pending_start.with([](std::optional<PendingStart>& pending) {
    if (pending) pending->stop_requested = true;
    return pending.has_value();
  });
  // The capture of a stop kept this way is not returned to anyone, since `settle_start` discards
  // it; its outcome shows in the events and the processing job.
  if (kept_for_start) return std::optional<CapturedAudio>{};
  return stop_held_recording(app, manager);
}

util::Result<std::optional<CapturedAudio>> stop_held_recording(const framework::AppHandle& app,
                                                               AudioRecordingManager& manager) {
  // The exchange lets only one of several stops go on. It also makes `on_input_data` ignore
  // buffers that arrive from now on.
  if (!manager.is_recording->exchange(false)) return std::optional<CapturedAudio>{};

  auto services = app.state<RecordingServices>();
  util::EventSink emit = framework::app_event_sink(app);
  CapturedAudio capture;
  // Moved out so that the join below does not hold the cell's lock. A moved-from optional still
  // has a value, hence the reset.
  auto session = manager.capture_session.with([](std::optional<CaptureSession>& held) {
    std::optional<CaptureSession> taken = std::move(held);
    held.reset();
    return taken;
  });
  if (session) {
    (void)session->stop_sender.send(std::monostate{});
    if (session->thread.joinable()) session->thread.join();
    session->stop_sender.reset();
    capture.microphone_name = session->device_name;
    capture.sample_rate = session->sample_rate;
  }
  manager.level->store(0.0f);
  capture.samples = manager.samples->with([](std::vector<float>& samples) { return std::exchange(samples, {}); });
  auto started =
      manager.started_at.with([](std::optional<util::SteadyTime>& at) { return std::exchange(at, std::nullopt); });
  std::optional<std::chrono::nanoseconds> elapsed;
  // Without a start time or a clock the length is worked out from the sample count instead.
  if (started && services) elapsed = services->clock->steady_now() - *started;

  util::emit_event(emit, util::events::kRecordingStopped, util::Json(nullptr));
  auto duration = recording_duration(capture.samples.size(), capture.sample_rate, elapsed);
  const RecordingOverlay* overlay = services ? &services->overlay : nullptr;

  // Tested before the empty case, so a short recording without samples is reported as too short.
  // 299 ms is rejected and exactly 300 ms passes.
  if (duration < kMinimumRecording) {
    if (overlay && overlay->show_error) overlay->show_error("Recording too short");
    util::Json payload = empty_payload("recording-too-short", "Recording was too short to process.", capture);
    payload["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    util::emit_event(emit, util::events::kTranscriptionEmpty, payload);
  } else if (capture.samples.empty()) {
    if (overlay && overlay->show_error) overlay->show_error("No audio");
    util::emit_event(emit, util::events::kTranscriptionEmpty,
                     empty_payload("no-audio-captured",
                                   "No audio was captured. Check the selected microphone and try again.", capture));
  } else {
    // Must precede the submit: the worker may finish the job at once, and setting the flag
    // afterwards would undo its clearing and block later starts.
    manager.is_processing->store(true);
    // The capture is copied because it is also returned below. The id is the counter's new value,
    // so a counter at 0 gives 1.
    ProcessingJob job{
        app.weak(),
        capture,
        std::string(trigger_source_text(manager.trigger_source.with([](TriggerSource& t) { return t; }))),
        manager.recording_counter->fetch_add(1) + 1,
        manager.last_inserted_id,
        manager.conversation,
        manager.screenshot,
        manager.front_app.with([](std::optional<FrontAppContext>& front) { return front; }),
        manager.is_processing,
    };
    ProcessRecording process = services ? services->process_recording : ProcessRecording{};
    bool submitted = services && services->worker &&
                     services->worker->submit([job = std::move(job), process = std::move(process)] {
                       run_processing_job(job, process);
                     });
    if (!submitted) manager.is_processing->store(false);
  }
  return std::optional<CapturedAudio>(std::move(capture));
}

}  // namespace talvero::managers
