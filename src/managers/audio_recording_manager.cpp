#include "managers/audio_recording_manager.h"

#include <utility>

namespace talvero::managers {

std::string_view trigger_source_text(TriggerSource source) {
  switch (source) {
    case TriggerSource::Shortcut:
      return "shortcut";
    case TriggerSource::Manual:
      return "manual";
    case TriggerSource::Retry:
      return "retry";
    case TriggerSource::Tray:
      return "tray";
    case TriggerSource::SelfTest:
      return "self-test";
  }
  return "manual";
}

CaptureSession::CaptureSession(util::Sender<std::monostate> stop_sender_in,
                               std::optional<std::string> device_name_in, std::thread thread_in,
                               std::uint32_t sample_rate_in)
    : stop_sender(std::move(stop_sender_in)),
      device_name(std::move(device_name_in)),
      thread(std::move(thread_in)),
      sample_rate(sample_rate_in) {}

CaptureSession& CaptureSession::operator=(CaptureSession&& other) noexcept {
  if (this == &other) return *this;
  // Assigning over a joinable std::thread would terminate the process.
  if (thread.joinable()) thread.detach();
  stop_sender = std::move(other.stop_sender);
  device_name = std::move(other.device_name);
  thread = std::move(other.thread);
  sample_rate = other.sample_rate;
  return *this;
}

CaptureSession::~CaptureSession() {
  // Detach first; the sender is dropped afterwards with the members, which
  // closes the stop channel and lets the detached thread end by itself.
  if (thread.joinable()) thread.detach();
}

}  // namespace talvero::managers
