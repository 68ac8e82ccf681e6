#include "platform/linux/pulse_or_alsa_host.h"

namespace talvero::platform::linux_audio {

void PulseOrAlsaHost::choose(AnswerDeadline deadline) {
  // A server that was reached but does not answer stays the choice: ALSA's
  // pulse plug-in would wait on it without a deadline.
  bool server = pulse_.refresh(deadline) != PulseHost::ServerAnswer::Absent;
  if (!server) alsa_.refresh_devices(deadline);
  std::lock_guard lock(mutex_);
  active_ = server ? static_cast<AudioHost*>(&pulse_) : &alsa_;
}

AudioHost& PulseOrAlsaHost::active() {
  {
    std::lock_guard lock(mutex_);
    if (active_) return *active_;
  }
  choose(answer_deadline_from_now());
  std::lock_guard lock(mutex_);
  return *active_;
}

util::Result<std::vector<std::shared_ptr<AudioDevice>>> PulseOrAlsaHost::devices() { return active().devices(); }

std::shared_ptr<AudioDevice> PulseOrAlsaHost::default_input_device() { return active().default_input_device(); }

void PulseOrAlsaHost::refresh_devices(AnswerDeadline deadline) { choose(deadline); }

bool PulseOrAlsaHost::devices_changed() {
  {
    std::lock_guard lock(mutex_);
    if (active_ != &pulse_) return false;
  }
  return pulse_.devices_changed();
}

void PulseOrAlsaHost::watch_devices(std::function<void()> changed) { pulse_.watch_devices(std::move(changed)); }

}  // namespace talvero::platform::linux_audio
