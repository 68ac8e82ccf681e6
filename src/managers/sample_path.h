#pragma once
// The capture stream's callbacks, run on the audio layer's thread: each
// buffer becomes mono float samples, sets the input level, is appended to the
// recording, is offered to the level meter without blocking, and drives the
// speech indicator (checked at most every 60 ms, sent only on a change).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "managers/audio_recording_manager.h"
#include "managers/level_meter.h"
#include "util/event_sink.h"
#include "platform/audio_input.h"
#include "util/channel.h"
#include "util/clock.h"

namespace talvero::managers {

inline constexpr std::size_t kLevelMeterQueueChunks = 12;
inline constexpr float kSpeechLevel = 0.015f;
inline constexpr auto kSpeechCheckInterval = std::chrono::milliseconds(60);

// Conversions of one delivered sample to -1..1.
inline float sample_to_f32(float sample) { return sample; }
inline float sample_to_f32(std::int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }
inline float sample_to_f32(std::int32_t sample) {
  return static_cast<float>(sample) * (1.0f / 2147483648.0f);
}
inline float sample_to_f32(std::uint16_t sample) {
  return static_cast<float>(static_cast<std::int32_t>(sample) - 32768) * (1.0f / 32768.0f);
}

// True for the formats the callbacks convert: F32, I16, I32, U16.
bool is_capturable_format(platform::SampleFormat format);

// Owned by the data callback of one stream.
struct InputCallbackState {
  std::shared_ptr<std::atomic<bool>> is_recording;
  std::shared_ptr<std::atomic<float>> level;
  SharedLocked<std::vector<float>> samples;
  std::size_t channels = 1;  // at least 1; zero-channel streams are refused at open
  std::vector<float> mono_buffer;
  util::Sender<Chunk> level_meter_sender;
  std::shared_ptr<const util::Clock> clock;
  util::SteadyTime last_speech_check;
  bool speech_detected = false;
  util::EventSink emit;
};

// One buffer of `count` interleaved samples in `format` (a capturable one).
void on_input_data(InputCallbackState& state, platform::SampleFormat format, const void* samples,
                   std::size_t count);

// "Microphone stream error: {}" as `recording-error`; the recording goes on.
void on_stream_error(const util::EventSink& emit, const std::string& text);

}  // namespace talvero::managers
