#pragma once
// What starting and stopping a recording need beyond the manager: the store
// (the account state and the settings), the audio layer, the
// frontmost-application query, the clock, the overlay, the processing
// pipeline and its worker. The application registers one
// `RecordingServices` as a managed state; tests register fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "managers/captured_audio.h"
#include "managers/processing_worker.h"
#include "platform/audio_input.h"
#include "platform/frontmost_app.h"
#include "store/store_cells.h"
#include "util/clock.h"

namespace talvero::managers {

// The overlay calls a recording makes. An empty member does nothing (an empty
// `forward_state_to_footer` answers false).
struct RecordingOverlay {
  // Sends a state to the answer card's footer during an assistant follow-up;
  // false when no follow-up is in progress.
  std::function<bool(std::string_view state)> forward_state_to_footer;
  std::function<void(std::string_view state)> show_state;
  std::function<void(std::string_view message)> show_error;
  // Whether the overlay window exists now. Called from the level-meter
  // thread, so it must never wait for the main thread.
  std::function<bool()> panel_exists;
};

// Everything the pipeline job receives: copies and shared cells, never the
// manager. The application is held weakly: the worker that queues the job is
// application state, so a strong handle here would keep the application alive
// until the job ran and could free it on the worker's own thread.
struct ProcessingJob {
  framework::WeakAppHandle app;
  CapturedAudio recording;
  std::string trigger;
  std::uint32_t recording_id = 0;
  std::shared_ptr<std::atomic<std::uint32_t>> last_inserted_id;
  SharedLocked<std::vector<ConversationMessage>> conversation;
  SharedLocked<std::optional<ScreenshotContext>> screenshot;
  std::optional<FrontAppContext> front_app;
  std::shared_ptr<std::atomic<bool>> is_processing;
};

// The processing pipeline; runs on the processing worker with the job's
// application, locked for the length of the run.
using ProcessRecording = std::function<void(const framework::AppHandle& app, const ProcessingJob& job)>;

struct RecordingServices {
  std::shared_ptr<store::StoreCells> store;
  std::shared_ptr<platform::AudioHost> audio_host;
  std::shared_ptr<platform::FrontmostAppProvider> frontmost_app;
  std::shared_ptr<const util::Clock> clock = util::system_clock();
  RecordingOverlay overlay;
  ProcessRecording process_recording;
  std::shared_ptr<ProcessingWorker> worker = std::make_shared<ProcessingWorker>();
};

}  // namespace talvero::managers
