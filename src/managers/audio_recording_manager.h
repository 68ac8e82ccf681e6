#pragma once
// The one shared recording manager. Start, stop, the capture callbacks, the
// pipeline job, the shortcut code and the commands all reach recordings
// through it. The first eight fields are shared cells of their own, so that
// the capture callbacks and the pipeline job can keep copies of them after a
// recording (and even the manager) is gone.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "util/cell.h"
#include "util/channel.h"
#include "util/result.h"

namespace talvero::managers {

// A cell shared with the capture callbacks and the pipeline job.
template <class T>
using SharedLocked = std::shared_ptr<util::Cell<T>>;

// What started a recording; its text is the payload of `recording-started`.
enum class TriggerSource { Shortcut, Manual, Retry, Tray, SelfTest };

// "shortcut", "manual", "retry", "tray" or "self-test".
std::string_view trigger_source_text(TriggerSource source);

// One turn of the assistant conversation; `role` is "user" or "assistant".
struct ConversationMessage {
  std::string role;
  std::string content;
};

// The screenshot kept for follow-up questions.
struct ScreenshotContext {
  std::string image_base64;  // standard Base64 of the JPEG image
  std::string mime_type;     // "image/jpeg"
  std::size_t byte_size = 0;  // size of the JPEG image in bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The application that had the focus when a recording started. Exists only
// when at least one field is present; each is trimmed and at most 240 characters.
struct FrontAppContext {
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
};

// What the capture thread reports once after opening its stream.
struct CaptureStarted {
  std::uint32_t sample_rate = 0;
  std::optional<std::string> device_name;
};
using StartResult = util::Result<CaptureStarted>;

// A start whose capture thread has not reported yet.
struct PendingStart {
  bool stop_requested = false;
};

// The running capture. Sending on `stop_sender`, or dropping it, tells the
// capture thread to stop. Dropping a session without joining detaches the
// thread and then drops the sender, which ends the thread.
class CaptureSession {
 public:
  CaptureSession(util::Sender<std::monostate> stop_sender, std::optional<std::string> device_name,
                 std::thread thread, std::uint32_t sample_rate);
  CaptureSession(CaptureSession&& other) noexcept = default;
  CaptureSession& operator=(CaptureSession&& other) noexcept;
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;
  ~CaptureSession();

  util::Sender<std::monostate> stop_sender;
  std::optional<std::string> device_name;
  std::thread thread;
  std::uint32_t sample_rate = 0;
};

struct AudioRecordingManager {
  AudioRecordingManager() = default;
  AudioRecordingManager(const AudioRecordingManager&) = delete;
  AudioRecordingManager& operator=(const AudioRecordingManager&) = delete;

  // Mono samples of the running recording, -1..1.
  SharedLocked<std::vector<float>> samples = std::make_shared<util::Cell<std::vector<float>>>();
  std::shared_ptr<std::atomic<bool>> is_recording = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> is_processing = std::make_shared<std::atomic<bool>>(false);
  // Current input level 0..1.
  std::shared_ptr<std::atomic<float>> level = std::make_shared<std::atomic<float>>(0.0f);
  // Recordings handed to the pipeline; a recording's id is the value after its increment.
  std::shared_ptr<std::atomic<std::uint32_t>> recording_counter =
      std::make_shared<std::atomic<std::uint32_t>>(0);
  std::shared_ptr<std::atomic<std::uint32_t>> last_inserted_id =
      std::make_shared<std::atomic<std::uint32_t>>(0);
  SharedLocked<std::vector<ConversationMessage>> conversation =
      std::make_shared<util::Cell<std::vector<ConversationMessage>>>();
  SharedLocked<std::optional<ScreenshotContext>> screenshot =
      std::make_shared<util::Cell<std::optional<ScreenshotContext>>>();

  // Held for every start and every stop, so the two never interleave; a start
  // lets go of it only while it waits for its capture thread's report.
  std::mutex operation_lock;
  // Under `operation_lock`: the start waiting for that report, which keeps a
  // stop that came meanwhile for when it is settled.
  util::Cell<std::optional<PendingStart>> pending_start;
  util::Cell<std::optional<CaptureSession>> capture_session;
  // None means the system default input.
  util::Cell<std::optional<std::string>> selected_microphone;
  util::Cell<std::optional<std::chrono::steady_clock::time_point>> started_at;
  util::Cell<TriggerSource> trigger_source{TriggerSource::Manual};
  util::Cell<std::optional<FrontAppContext>> front_app;
  // Set while a page records a new shortcut.
  std::atomic<bool> shortcut_capture_active{false};
};

}  // namespace talvero::managers
