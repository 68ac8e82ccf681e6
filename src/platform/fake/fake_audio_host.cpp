/*
 * Plays the part of an audio system whose devices, failures and sample flow are scripted by a
 * test. The host keeps the current system state apart from the snapshot that callers see, and a
 * set number tells whether a device from a snapshot still exists when a stream is built. A built
 * stream is shared between the handle given to the caller and the records, so a test can drive and
 * inspect it. Playing the handle may start a feeder thread; destroying it joins that thread before
 * the callbacks are released.
 */
#include "platform/fake/fake_audio_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace talvero::platform::fake {

// Shared by the host and each stream handle, so a handle can still count its drop after the host
// is gone. Its mutex is separate from the host's, and the two are not held together.
struct FakeAudioHost::Records {
  mutable std::mutex mutex;
  std::vector<FakeBuildRecord> builds;
  int plays = 0;
  int drops = 0;
  int live_streams = 0;
  int live_callbacks = 0;
  std::shared_ptr<FakeStream> last_stream;
};

namespace {

// Rounds, then clamps: a full-scale 1.0 scaled to 32768 becomes 32767 for I16. NaN is answered
// with 0 first, because converting it to an integer is undefined.
template <class T>
T clamp_round(double value, double lo, double hi) {
  if (std::isnan(value)) return T{0};
  return static_cast<T>(std::clamp(std::round(value), lo, hi));
}

// The raw bytes of float samples in a stream format (the inverse of the
// capture side's conversion). Formats the capture side refuses get zeros.
std::vector<unsigned char> encode_samples(const std::vector<float>& samples, SampleFormat format) {
  std::size_t width = sample_format_size(format);
  std::vector<unsigned char> out(samples.size() * width, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Double, because a float cannot hold 2147483647 exactly; the I32 upper limit would round up
    // to a value that no longer fits.
    double x = samples[i];
    unsigned char* at = out.data() + i * width;
    switch (format) {
      case SampleFormat::F32: std::memcpy(at, &samples[i], 4); break;
      case SampleFormat::I16: {
        auto v = clamp_round<std::int16_t>(x * 32768.0, -32768.0, 32767.0);
        std::memcpy(at, &v, 2);
        break;
      }
      case SampleFormat::I32: {
        auto v = clamp_round<std::int32_t>(x * 2147483648.0, -2147483648.0, 2147483647.0);
        std::memcpy(at, &v, 4);
        break;
      }
      case SampleFormat::U16: {
        // Moves the signed range up to the unsigned midpoint: -1.0 gives 0, 0.0 gives 32768 and
        // 1.0 gives 65535.
        auto v = static_cast<std::uint16_t>(clamp_round<std::int32_t>(x * 32768.0, -32768.0, 32767.0) + 32768);
        std::memcpy(at, &v, 2);
        break;
      }
      default: break;
    }
  }
  return out;
}

}  // namespace

// ---- FakeStream

FakeStream::FakeStream(InputConfig config, InputDataCallback on_data, InputErrorCallback on_error)
    : config_(config), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

// Needed for a stream dropped without its handle: destroying a thread that is still joinable would
// end the program. After an earlier drop this finds nothing left to join or release.
FakeStream::~FakeStream() { drop(); }

// The lock is held during the callback, so data and error callbacks do not overlap and `drop`
// waits for a running one. After a drop the callback is empty and the samples are discarded.
void FakeStream::deliver(const void* samples, std::size_t count) {
  std::lock_guard lock(callback_mutex_);
  if (on_data_) on_data_(samples, count);
}

// The count passed on is in samples, not bytes, and includes all channels: 480 stereo frames are
// 960.
void FakeStream::deliver_f32(const std::vector<float>& samples) {
  auto bytes = encode_samples(samples, config_.format);
  deliver(bytes.data(), samples.size());
}

void FakeStream::raise_error(const std::string& text) {
  std::lock_guard lock(callback_mutex_);
  if (on_error_) on_error_(text);
}

// Also released by `drop`, which is what ends the wait for a paced looping script.
void FakeStream::wait_feeder_done() {
  std::unique_lock lock(feeder_mutex_);
  feeder_changed_.wait(lock, [&] { return feeder_done_; });
}

// Without the feeder source no thread is started, and samples arrive only through explicit deliver
// calls. With it, call this at most once per stream, since assigning over a joinable thread ends
// the program.
void FakeStream::start(FakeSourceKind source, FeederScript script) {
  playing_ = true;
  if (source != FakeSourceKind::Feeder) return;
  {
    std::lock_guard lock(feeder_mutex_);
    // Cleared before the thread exists, so a wait right after `start` cannot return on an earlier
    // value.
    feeder_done_ = false;
  }
  feeder_ = std::thread([this, script = std::move(script)] {
    std::uint16_t channels = std::max<std::uint16_t>(config_.channels, 1);
    do {
      for (const auto& segment : script.segments) {
        auto mono = render_segment(segment, config_.sample_rate);
        // A segment that cannot be rendered, such as a WAV file that does not open, is skipped
        // without reporting an error.
        if (!mono) continue;
        // At least one frame, as a step of 0 would repeat the same position forever.
        std::size_t step = std::max<std::size_t>(segment.frames_per_buffer, 1);
        // The stop flag is read between buffers, so a drop may wait for one callback and its
        // pacing sleep. 1000 samples in steps of 480 go out as 480, 480 and 40.
        for (std::size_t at = 0; at < mono.value().size() && !stop_feeder_; at += step) {
          std::size_t end = std::min(at + step, mono.value().size());
          std::vector<float> buffer;
          buffer.reserve((end - at) * channels);
          for (std::size_t i = at; i < end; ++i) buffer.insert(buffer.end(), channels, mono.value()[i]);
          deliver_f32(buffer);
          // 480 frames at 48000 Hz sleep 10000 microseconds, on top of the time the callback took.
          if (script.real_time && config_.sample_rate > 0)
            std::this_thread::sleep_for(std::chrono::microseconds((end - at) * 1'000'000 / config_.sample_rate));
        }
      }
    } while (script.end == FeederEnd::Loop && script.real_time && !stop_feeder_);
    // Raised before the feeder is marked done, so whoever waits for the end finds the error
    // already delivered. A stopped stream reports nothing.
    if (script.end == FeederEnd::DeviceGone && !stop_feeder_) raise_error(audio_error::device_not_available());
    std::lock_guard lock(feeder_mutex_);
    feeder_done_ = true;
    feeder_changed_.notify_all();
  });
}

// The order matters: set the flag, join the feeder, then take the callbacks away. It must not run
// on the feeder thread, which cannot join itself.
void FakeStream::drop() {
  stop_feeder_ = true;
  if (feeder_.joinable()) feeder_.join();
  {
    std::lock_guard lock(feeder_mutex_);
    feeder_done_ = true;
    feeder_changed_.notify_all();
  }
  // Swapped out under the lock but destroyed when the function returns, so whatever the callbacks
  // captured is released without the mutex held.
  InputDataCallback data;
  InputErrorCallback error;
  {
    std::lock_guard lock(callback_mutex_);
    data.swap(on_data_);
    error.swap(on_error_);
  }
  dropped_ = true;
  playing_ = false;
}

// ---- the stream handle the layer hands out

class FakeStreamHandle final : public AudioStream {
 public:
  FakeStreamHandle(std::shared_ptr<FakeStream> stream, std::shared_ptr<FakeAudioHost::Records> records,
                   FakeSourceKind source, FeederScript script, std::optional<std::string> play_error)
      : stream_(std::move(stream)),
        records_(std::move(records)),
        source_(source),
        script_(std::move(script)),
        play_error_(std::move(play_error)) {}

  ~FakeStreamHandle() override {
    // Dropped before the counters change, so a live callback count of 0 means the callbacks have
    // been released. The join also happens without the records locked.
    stream_->drop();
    std::lock_guard lock(records_->mutex);
    ++records_->drops;
    --records_->live_streams;
    --records_->live_callbacks;
  }

  util::Status play(AnswerDeadline) override {
    // A scripted play error leaves the stream unstarted and is not counted as a play.
    if (play_error_) return util::fail(*play_error_);
    stream_->start(source_, script_);
    std::lock_guard lock(records_->mutex);
    ++records_->plays;
    return {};
  }

 private:
  std::shared_ptr<FakeStream> stream_;
  std::shared_ptr<FakeAudioHost::Records> records_;
  FakeSourceKind source_;
  FeederScript script_;
  std::optional<std::string> play_error_;
};

// ---- devices

class FakeAudioHost::Device final : public AudioDevice {
 public:
  // Keeps its own copy of the script but only a reference to the host, so the host must outlive
  // its devices.
  Device(FakeAudioHost& host, std::uint64_t set, FakeDeviceScript script)
      : host_(host), set_(set), script_(std::move(script)) {}

  util::Result<std::string> name() const override { return script_.name; }
  util::Result<std::vector<SupportedInputRange>> supported_input_configs() const override {
    return script_.ranges;
  }
  util::Result<InputConfig> default_input_config() const override { return script_.default_config; }
  util::Result<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config,
                                                               InputDataCallback on_data,
                                                               InputErrorCallback on_error,
                                                               AnswerDeadline) override {
    return host_.build(set_, script_, config, std::move(on_data), std::move(on_error));
  }

 private:
  FakeAudioHost& host_;
  std::uint64_t set_;
  FakeDeviceScript script_;
};

// ---- host

FakeAudioHost::FakeAudioHost() : records_(std::make_shared<Records>()) {
  // A new host has one device with default settings, which is also the default input.
  system_.devices.push_back(FakeDeviceScript{});
  system_.default_index = 0;
}

FakeAudioHost::~FakeAudioHost() = default;

void FakeAudioHost::set_devices(std::vector<FakeDeviceScript> devices) {
  std::function<void()> watcher;
  {
    std::lock_guard lock(mutex_);
    // A new number makes devices from earlier snapshots fail to build, even if the new list is
    // identical. The default index is left as it was.
    ++system_.set;
    system_.devices = std::move(devices);
    watcher = watcher_;
  }
  // Called after unlocking, so the watcher can call back into the host, for instance to refresh
  // the devices.
  if (watcher) watcher();
}

void FakeAudioHost::set_default_device(std::optional<std::size_t> index) {
  std::function<void()> watcher;
  {
    std::lock_guard lock(mutex_);
    // The set number stays the same, so devices already handed out can still build streams.
    system_.default_index = index;
    watcher = watcher_;
  }
  if (watcher) watcher();
}

bool FakeAudioHost::devices_changed() {
  std::lock_guard lock(mutex_);
  // Before the first snapshot there is nothing to compare with, so the answer is false.
  return snapshot_ && (snapshot_->set != system_.set || snapshot_->default_index != system_.default_index);
}

void FakeAudioHost::watch_devices(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(changed);
}

void FakeAudioHost::set_enumeration_error(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  enumeration_error_ = std::move(text);
}

// Call with the host's mutex held, and use the returned reference only under it, because a refresh
// replaces the content.
const FakeAudioHost::DeviceSet& FakeAudioHost::snapshot() {
  if (!snapshot_) snapshot_ = system_;
  return *snapshot_;
}

util::Result<std::vector<std::shared_ptr<AudioDevice>>> FakeAudioHost::devices() {
  std::lock_guard lock(mutex_);
  // Tested before the snapshot is taken, so a failed listing does not fix the device set.
  if (enumeration_error_) return util::fail(*enumeration_error_);
  const DeviceSet& seen = snapshot();
  std::vector<std::shared_ptr<AudioDevice>> out;
  // Carries the snapshot's set number, not the system's, so that a build can tell that the device
  // has gone since.
  for (const auto& script : seen.devices) out.push_back(std::make_shared<Device>(*this, seen.set, script));
  return out;
}

std::shared_ptr<AudioDevice> FakeAudioHost::default_input_device() {
  std::lock_guard lock(mutex_);
  const DeviceSet& seen = snapshot();
  // The index can lie past the end, since replacing the devices does not adjust it; that counts as
  // no default.
  if (!seen.default_index || *seen.default_index >= seen.devices.size()) return nullptr;
  return std::make_shared<Device>(*this, seen.set, seen.devices[*seen.default_index]);
}

void FakeAudioHost::refresh_devices(AnswerDeadline) {
  std::lock_guard lock(mutex_);
  snapshot_ = system_;
  ++refreshes_;
}

int FakeAudioHost::refreshes() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

util::Result<std::unique_ptr<AudioStream>> FakeAudioHost::build(std::uint64_t set, const FakeDeviceScript& script,
                                                                const InputConfig& config,
                                                                InputDataCallback on_data,
                                                                InputErrorCallback on_error) {
  std::optional<std::string> name;
  if (script.name) name = script.name.value();
  {
    std::lock_guard lock(records_->mutex);
    // Recorded ahead of the gate and the checks, so failed and still blocked attempts are listed
    // too. A name that fails to read is recorded as none.
    records_->builds.push_back({name, config});
  }
  // Waits with no lock held, so a test can change the devices or read the records while the build
  // is blocked.
  if (script.build_gate.valid()) script.build_gate.wait();
  bool unplugged = false;
  {
    std::lock_guard lock(mutex_);
    // Compared after the gate, so unplugging during the wait is noticed. This failure takes
    // precedence over a scripted build error.
    unplugged = set != system_.set;
  }
  if (unplugged) return util::fail(audio_error::device_not_available());
  if (script.build_error) return util::fail(*script.build_error);
  auto stream = std::make_shared<FakeStream>(config, std::move(on_data), std::move(on_error));
  {
    std::lock_guard lock(records_->mutex);
    ++records_->live_streams;
    ++records_->live_callbacks;
    // The counters rise at build, not at play. This reference keeps the stream object alive after
    // its handle is destroyed, until a later build replaces it.
    records_->last_stream = stream;
  }
  return std::unique_ptr<AudioStream>(
      std::make_unique<FakeStreamHandle>(stream, records_, script.source, script.feeder, script.play_error));
}

std::vector<FakeBuildRecord> FakeAudioHost::builds() const {
  std::lock_guard lock(records_->mutex);
  return records_->builds;
}
int FakeAudioHost::plays() const {
  std::lock_guard lock(records_->mutex);
  return records_->plays;
}
int FakeAudioHost::drops() const {
  std::lock_guard lock(records_->mutex);
  return records_->drops;
}
int FakeAudioHost::live_streams() const {
  std::lock_guard lock(records_->mutex);
  return records_->live_streams;
}
int FakeAudioHost::live_callbacks() const {
  std::lock_guard lock(records_->mutex);
  return records_->live_callbacks;
}
// Null until a build has succeeded.
std::shared_ptr<FakeStream> FakeAudioHost::last_stream() const {
  std::lock_guard lock(records_->mutex);
  return records_->last_stream;
}

}  // namespace talvero::platform::fake
