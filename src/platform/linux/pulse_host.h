#pragma once
// The audio input layer on the sound server (libpulse): the devices are the
// server's sources, named by their descriptions (what the desktop's sound
// settings show), without the monitors of outputs; the default input is the
// server's default source, none when that is a monitor. A device is found
// again by its description, and records from its source by the source's
// name. The device list is a snapshot, answered again until
// `refresh_devices()`, which asks the server afresh (two requests, about a
// millisecond) and connects again when the server went away since.

#include <memory>
#include <mutex>

#include "platform/audio_input.h"
#include "platform/linux/pulse_connection.h"

namespace talvero::platform::linux_audio {

class PulseHost final : public AudioHost {
 public:
  PulseHost();
  ~PulseHost() override;

  util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;
  void refresh_devices() override;

  enum class ServerAnswer {
    Answered,
    Absent,        // nothing listens where the session names its server
    Unresponsive,  // a server was reached but did not answer in time
  };
  // `refresh_devices()`, answering how the server answered.
  ServerAnswer refresh();

  struct Snapshot;

 private:
  // Under mutex_.
  ServerAnswer take_snapshot();
  const Snapshot& snapshot();

  std::mutex mutex_;
  std::shared_ptr<PulseConnection> connection_;
  std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace talvero::platform::linux_audio
