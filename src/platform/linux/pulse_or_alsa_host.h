#pragma once
// The audio input layer of the desktop: the sound server's sources when a
// server answers (PulseAudio, or PipeWire through its PulseAudio interface),
// else ALSA's devices through PortAudio. A server that is reached but does
// not answer in time is kept (its texts are answered), never ALSA's then. The
// choice is made at the first use and again at every `refresh_devices()`, so
// a server that starts or goes away shows in the next microphone list;
// devices and streams of the earlier choice keep working (or fail with the
// layer's texts) until dropped. PortAudio is never initialised while a server
// answers. The choice is made without holding the lock, so the other calls
// never wait behind a server that does not answer.

#include <mutex>

#include "platform/audio_input.h"
#include "platform/linux/portaudio_host.h"
#include "platform/linux/pulse_host.h"

namespace talvero::platform::linux_audio {

class PulseOrAlsaHost final : public AudioHost {
 public:
  util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;
  void refresh_devices(AnswerDeadline deadline) override;
  // The sound server's reports; ALSA's devices are not followed.
  bool devices_changed() override;
  void watch_devices(std::function<void()> changed) override;

 private:
  AudioHost& active();
  void choose(AnswerDeadline deadline);

  PulseHost pulse_;
  PortAudioHost alsa_;
  std::mutex mutex_;
  AudioHost* active_ = nullptr;
};

}  // namespace talvero::platform::linux_audio
