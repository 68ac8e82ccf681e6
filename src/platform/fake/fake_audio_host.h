#pragma once
// A scriptable audio input layer for tests. The device list, the default
// device and every device's answers can be changed while it runs (to unplug
// or add devices); like the real layer, `devices()` and
// `default_input_device()` answer the snapshot taken at their first call or
// at the last `refresh_devices()`, and a device of an older snapshot that is
// no longer scripted fails to build, as an unplugged one does. Each stream is delivered to by hand (`FakeStream::deliver*`
// from the test thread, which then plays the audio thread), by a feeder
// thread that plays a script of generated or recorded audio, or not at all (a
// silent device). Everything built, played and dropped is recorded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_input.h"
#include "platform/fake/fake_audio_feeder.h"

namespace talvero::platform::fake {

// How a fake device's streams get their samples.
enum class FakeSourceKind {
  Manual,  // the test calls deliver() on the stream
  Silent,  // opens and plays, never calls the data callback
  Feeder,  // a feeder thread plays `feeder` once the stream plays
};

struct FakeDeviceScript {
  util::Result<std::string> name = std::string("Fake Microphone");
  util::Result<std::vector<SupportedInputRange>> ranges =
      std::vector<SupportedInputRange>{{1, 48000, 48000, SampleFormat::F32}};
  util::Result<InputConfig> default_config = InputConfig{1, 48000, SampleFormat::F32};
  std::optional<std::string> build_error;  // layer text
  // When set, building waits for it first (a sound server slow to answer).
  std::shared_future<void> build_gate;
  std::optional<std::string> play_error;   // layer text
  FakeSourceKind source = FakeSourceKind::Manual;
  FeederScript feeder;
};

class FakeAudioHost;

// One built stream. Dropping the owning handle joins the feeder and releases
// the callbacks; the FakeStream object itself may outlive it for inspection.
class FakeStream {
 public:
  FakeStream(InputConfig config, InputDataCallback on_data, InputErrorCallback on_error);
  ~FakeStream();

  const InputConfig& config() const { return config_; }
  bool playing() const { return playing_; }
  bool dropped() const { return dropped_; }

  // Raw interleaved samples in the stream's format (any count: a trailing
  // partial frame is allowed). Ignored once the stream is dropped.
  void deliver(const void* samples, std::size_t count);
  // Float samples, converted to the stream's format first.
  void deliver_f32(const std::vector<float>& samples);
  void raise_error(const std::string& text);

  // Waits until the feeder has played its whole script (or the stream is dropped).
  void wait_feeder_done();

 private:
  friend class FakeAudioHost;
  friend class FakeStreamHandle;
  void start(FakeSourceKind source, FeederScript script);
  void drop();

  InputConfig config_;
  std::mutex callback_mutex_;  // one callback at a time; none after drop
  InputDataCallback on_data_;
  InputErrorCallback on_error_;
  std::atomic<bool> playing_{false};
  std::atomic<bool> dropped_{false};
  std::atomic<bool> stop_feeder_{false};
  std::mutex feeder_mutex_;
  std::condition_variable feeder_changed_;
  bool feeder_done_ = true;
  std::thread feeder_;
};

struct FakeBuildRecord {
  std::optional<std::string> device_name;
  InputConfig config;
};

class FakeAudioHost final : public AudioHost {
 public:
  FakeAudioHost();
  ~FakeAudioHost() override;

  // ---- script
  // The system's devices; each call is a new set (the devices of the set
  // before count as unplugged).
  void set_devices(std::vector<FakeDeviceScript> devices);
  // An index into the device list; none: no default input.
  void set_default_device(std::optional<std::size_t> index);
  void set_enumeration_error(std::optional<std::string> text);

  // ---- records
  // Snapshots taken by `refresh_devices()`.
  int refreshes() const;
  std::vector<FakeBuildRecord> builds() const;
  int plays() const;
  int drops() const;
  int live_streams() const;
  // Callback pairs built and not yet released.
  int live_callbacks() const;
  // The most recent stream built; none before the first.
  std::shared_ptr<FakeStream> last_stream() const;

  // ---- AudioHost
  util::Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;
  void refresh_devices(AnswerDeadline deadline) override;
  // Scripted changes since the snapshot; the watcher is called on each.
  bool devices_changed() override;
  void watch_devices(std::function<void()> changed) override;

 private:
  class Device;
  friend class FakeStreamHandle;
  struct Records;
  // The scripted devices and default input; `set` numbers each set_devices call.
  struct DeviceSet {
    std::uint64_t set = 0;
    std::vector<FakeDeviceScript> devices;
    std::optional<std::size_t> default_index;
  };

  // Under mutex_: the snapshot, taken now if there is none.
  const DeviceSet& snapshot();
  util::Result<std::unique_ptr<AudioStream>> build(std::uint64_t set, const FakeDeviceScript& script,
                                                   const InputConfig& config, InputDataCallback on_data,
                                                   InputErrorCallback on_error);

  mutable std::mutex mutex_;
  DeviceSet system_;
  std::optional<DeviceSet> snapshot_;
  int refreshes_ = 0;
  std::function<void()> watcher_;
  std::optional<std::string> enumeration_error_;
  std::shared_ptr<Records> records_;
};

}  // namespace talvero::platform::fake
