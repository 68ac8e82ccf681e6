#pragma once
// The audio input layer on PortAudio.
//
// PortAudio's API is not thread-safe, so every Pa_* call outside the stream
// callbacks is made under one process-wide mutex. PortAudio has no
// configuration ranges: a device with input channels gets one range per
// sample format that `Pa_IsFormatSupported` accepts at its default rate, with
// the channel count capped at 2 (ALSA plugin devices report 128); each
// device's probed ranges are kept for the snapshot (probing opens the device,
// a few milliseconds per format). The device list is a snapshot taken at
// initialisation. `refresh_devices()` takes a fresh one (terminate and
// initialise again) when ALSA's device set changed since, and only while no
// stream is open: terminating would close a running recording, and the next
// refresh catches up. A stream that stops by itself (the device went away) is
// reported once through the error callback.

#include <memory>

#include "platform/audio_input.h"

namespace talvero::platform::linux_audio {

class PortAudioHost final : public AudioHost {
 public:
  PortAudioHost();
  ~PortAudioHost() override;

  util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;
  // ALSA calls have no deadline; the deadlines are not used.
  void refresh_devices(AnswerDeadline deadline) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace talvero::platform::linux_audio
