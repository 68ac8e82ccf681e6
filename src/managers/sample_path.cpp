/*
 * Turns each buffer of the capture stream into mono samples and feeds everything that depends on
 * them. `on_input_data` picks the conversion by format, fills `mono_buffer`, then updates the
 * level, the recording and the meter from it. The speech check comes last because it may return
 * early. The callback state has no lock of its own, so calls on one state must not overlap.
 */
#include "managers/sample_path.h"
#include "util/page_events.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace talvero::managers {

namespace {

// Each frame becomes the average of its channels: stereo 0.2 and 0.6 give 0.4. With 5 samples in 2
// channels, the fifth is dropped.
template <class S>
void downmix(std::vector<float>& mono, const S* samples, std::size_t count, std::size_t channels) {
  if (channels == 1) {
    for (std::size_t i = 0; i < count; ++i) mono.push_back(sample_to_f32(samples[i]));
    return;
  }
  // A trailing incomplete frame is ignored.
  for (std::size_t frame = 0; frame + channels <= count; frame += channels) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += sample_to_f32(samples[frame + c]);
    mono.push_back(sum / static_cast<float>(channels));
  }
}

// `mono` must not be empty, or this divides zero by zero. The cap matters for float input, which
// may exceed 1.
float rms_level(const std::vector<float>& mono) {
  float sum = 0.0f;
  for (float x : mono) sum += x * x;
  float rms = std::sqrt(sum / static_cast<float>(mono.size()));
  return std::min(rms, 1.0f);
}

}  // namespace

bool is_capturable_format(platform::SampleFormat format) {
  using platform::SampleFormat;
  return format == SampleFormat::F32 || format == SampleFormat::I16 || format == SampleFormat::I32 ||
         format == SampleFormat::U16;
}

void on_input_data(InputCallbackState& state, platform::SampleFormat format, const void* samples,
                   std::size_t count) {
  using platform::SampleFormat;
  if (!state.is_recording->load(std::memory_order_relaxed)) return;
  state.mono_buffer.clear();
  // A channel count of 0 would keep the frame loop in `downmix` from ever advancing.
  std::size_t channels = std::max<std::size_t>(state.channels, 1);
  switch (format) {
    case SampleFormat::F32: downmix(state.mono_buffer, static_cast<const float*>(samples), count, channels); break;
    case SampleFormat::I16:
      downmix(state.mono_buffer, static_cast<const std::int16_t*>(samples), count, channels);
      break;
    case SampleFormat::I32:
      downmix(state.mono_buffer, static_cast<const std::int32_t*>(samples), count, channels);
      break;
    case SampleFormat::U16:
      downmix(state.mono_buffer, static_cast<const std::uint16_t*>(samples), count, channels);
      break;
    default: return;
  }
  if (state.mono_buffer.empty()) return;

  float level = rms_level(state.mono_buffer);
  state.level->store(level, std::memory_order_relaxed);
  state.samples->with([&](std::vector<float>& all) {
    all.insert(all.end(), state.mono_buffer.begin(), state.mono_buffer.end());
  });
  state.level_meter_sender.try_send(state.mono_buffer);

  // A change between two checks is not sent at once; the next check compares only its own buffer's
  // level.
  if (state.clock->steady_now() - state.last_speech_check < kSpeechCheckInterval) return;
  bool speech = level > kSpeechLevel;
  if (speech != state.speech_detected) {
    util::emit_event(state.emit, util::events::kRecordingSpeechState, util::Json{{"speechDetected", speech}});
    state.speech_detected = speech;
  }
  state.last_speech_check = state.clock->steady_now();
}

void on_stream_error(const util::EventSink& emit, const std::string& text) {
  util::emit_event(emit, util::events::kRecordingError, util::Json("Microphone stream error: " + text));
}

}  // namespace talvero::managers
