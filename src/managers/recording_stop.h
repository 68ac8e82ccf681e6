#pragma once
// Stopping a recording: stops and joins the capture, takes the samples,
// announces the stop, rejects recordings that are too short or empty, and
// hands every other one to the processing pipeline on the worker.

#include <chrono>
#include <cstdint>
#include <optional>

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "managers/captured_audio.h"
#include "managers/recording_services.h"
#include "util/result.h"

namespace talvero::managers {

inline constexpr auto kMinimumRecording = std::chrono::milliseconds(300);

// The measured time when known; otherwise samples / rate (a rate of 0 taken
// as 1), to the nearest nanosecond with ties to even.
std::chrono::nanoseconds recording_duration(std::size_t sample_count, std::uint32_t sample_rate,
                                            std::optional<std::chrono::nanoseconds> elapsed);

// None when no recording was running; otherwise the capture, whatever
// happened to it afterwards. A stop while a start still waits for its
// microphone answers none at once and is run by that start once it is
// settled (so it never waits on the sound server either).
util::Result<std::optional<CapturedAudio>> stop_recording_session(framework::AppHandle app,
                                                                  AudioRecordingManager& manager);

// The stop itself, for a caller that holds `operation_lock`.
util::Result<std::optional<CapturedAudio>> stop_held_recording(const framework::AppHandle& app,
                                                               AudioRecordingManager& manager);

// Runs the pipeline on the job while its application is alive; a job whose
// application is gone is dropped. The processing flag is cleared however the
// pipeline ends, a throw included (which is then passed on), and only after
// the job has let go of the application.
void run_processing_job(const ProcessingJob& job, const ProcessRecording& process_recording);

}  // namespace talvero::managers
