#pragma once
// The audio input layer on the sound server (libpulse): the devices are the
// server's sources, named by their descriptions (what the desktop's sound
// settings show), without the monitors of outputs; the default input is the
// server's default source, none when that is a monitor. A device is found
// again by its description, and records from its source by the source's
// name. The device list is a snapshot, answered again until
// `refresh_devices()`, which asks the server afresh (two requests, about a
// millisecond) and connects again when the server went away since or did
// not answer the last time. Only a refresh waits on the server (the first
// use takes a snapshot), and never while holding the host's lock: the other
// calls answer the last snapshot at once meanwhile. The connection reports
// sources coming and going and changes of the default source, which mark
// the snapshot as changed and call the watcher; after a server did not
// answer, its answer to a request left waiting does the same.

#include <functional>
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
  void refresh_devices(AnswerDeadline deadline) override;
  bool devices_changed() override;
  void watch_devices(std::function<void()> changed) override;

  enum class ServerAnswer {
    Answered,
    Absent,        // nothing listens where the session names its server
    Unresponsive,  // a server was reached but did not answer in time
  };
  // `refresh_devices()`, answering how the server answered.
  ServerAnswer refresh(AnswerDeadline deadline);

  struct Snapshot;
  struct Watch;

 private:
  // The last snapshot, taken now when there is none yet.
  std::shared_ptr<const Snapshot> snapshot();
  // Keeps the outcome of a refresh; the connection it replaces is dropped
  // after the host's lock is released.
  void keep(std::shared_ptr<PulseConnection> connection, std::shared_ptr<const Snapshot> snapshot,
            std::shared_ptr<PulseConnection> waiting);

  std::shared_ptr<Watch> watch_;
  std::mutex mutex_;
  std::shared_ptr<PulseConnection> connection_;  // none after a failure
  // After a server did not answer: the connection that waits for its answer.
  std::shared_ptr<PulseConnection> waiting_;
  std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace talvero::platform::linux_audio
