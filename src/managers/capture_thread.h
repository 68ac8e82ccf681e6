#pragma once
// The capture thread of one recording: it opens the microphone, reports once
// whether the stream runs, keeps the stream alive until the stop tells it to
// end (or drops the stop channel), and then closes it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "managers/audio_recording_manager.h"
#include "util/event_sink.h"
#include "platform/audio_input.h"
#include "util/channel.h"
#include "util/clock.h"
#include "util/result.h"

namespace talvero::managers {

// What the capture side needs of the rest of the application.
struct CaptureEnvironment {
  std::shared_ptr<platform::AudioHost> audio_host;
  std::shared_ptr<const util::Clock> clock;
  util::EventSink emit;
  // Whether the overlay window exists (the level meter sends only then).
  std::function<bool()> overlay_exists;
};

// The cells of the manager that the callbacks write.
struct CaptureCells {
  SharedLocked<std::vector<float>> samples;
  std::shared_ptr<std::atomic<bool>> is_recording;
  std::shared_ptr<std::atomic<float>> level;
};

struct OpenedStream {
  std::unique_ptr<platform::AudioStream> stream;  // running; dropping it stops the capture
  std::uint32_t sample_rate = 0;
  std::optional<std::string> device_name;
};

// Preference of a sample format when a configuration is chosen: F32 4, I16 3,
// I32 2, U16 1; formats the callbacks cannot convert 0, so they never win
// over one they can.
int format_preference(platform::SampleFormat format);

// The stream configuration for a device: the default rate always; channels
// and format of the preferred range that holds that rate, else those of the
// default configuration.
platform::InputConfig choose_stream_config(
    const platform::InputConfig& default_config,
    const util::Result<std::vector<platform::SupportedInputRange>>& ranges);

// Opens and starts the input stream, with its level meter thread. Every
// wait on the audio layer ends by `deadline`.
util::Result<OpenedStream> open_input_stream(const std::optional<std::string>& selected_microphone,
                                             const CaptureCells& cells, const CaptureEnvironment& environment,
                                             platform::AnswerDeadline deadline);

struct CaptureThreadInputs {
  std::optional<std::string> selected_microphone;
  CaptureCells cells;
  CaptureEnvironment environment;
  util::Sender<StartResult> start_result;
  util::Receiver<std::monostate> stop;
  platform::AnswerDeadline deadline;  // of the start that asked for the stream
};

void capture_thread_main(CaptureThreadInputs inputs);

}  // namespace talvero::managers
