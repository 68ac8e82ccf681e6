#include "platform/linux/pulse_or_alsa_host.h"

namespace talvero::platform::linux_audio {

void PulseOrAlsaHost::choose() {
  // A server that was reached but does not answer stays the choice: ALSA's
  // pulse plug-in would wait on it without a deadline.
  if (pulse_.refresh() != PulseHost::ServerAnswer::Absent) {
    active_ = &pulse_;
    return;
  }
  active_ = &alsa_;
  alsa_.refresh_devices();
}

AudioHost& PulseOrAlsaHost::active() {
  std::lock_guard lock(mutex_);
  if (!active_) choose();
  return *active_;
}

util::Result<std::vector<std::shared_ptr<AudioDevice>>> PulseOrAlsaHost::devices() { return active().devices(); }

std::shared_ptr<AudioDevice> PulseOrAlsaHost::default_input_device() { return active().default_input_device(); }

void PulseOrAlsaHost::refresh_devices() {
  std::lock_guard lock(mutex_);
  choose();
}

}  // namespace talvero::platform::linux_audio
