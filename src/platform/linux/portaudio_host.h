#pragma once
// The audio input layer on PortAudio.
//
// PortAudio's API is not thread-safe, so every Pa_* call outside the stream
// callbacks is made under one process-wide mutex. PortAudio has no
// configuration ranges: a device with input channels gets one range per
// sample format that `Pa_IsFormatSupported` accepts at its default rate, with
// the channel count capped at 2 (ALSA plugin devices report 128). The device
// list is a snapshot taken at initialisation; `devices()` takes a fresh one
// (terminate and initialise again) while no stream is open, so microphones
// plugged in later appear. A stream that stops by itself (the device went
// away) is reported once through the error callback.

#include <memory>

#include "platform/audio_input.h"

namespace talvero::platform::linux_audio {

class PortAudioHost final : public AudioHost {
 public:
  PortAudioHost();
  ~PortAudioHost() override;

  util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace talvero::platform::linux_audio
