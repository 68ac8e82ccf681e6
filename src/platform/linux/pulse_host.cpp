/*
 * Asks the sound server for its sources and keeps the answer as a snapshot from which devices are
 * listed. `refresh` reuses or opens a connection, lists the sources, wraps each in a device
 * sharing that connection and swaps the result in through `keep`. A failed refresh stores a
 * snapshot too, holding the error text, so later queries repeat that answer until the next
 * refresh. Server events only mark the list as changed and call the listener; listing again is up
 * to the caller. The host's mutex guards the pointers and is not held while waiting for the
 * server.
 */
#include "platform/linux/pulse_host.h"

#include <pulse/introspect.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/pulse_record_stream.h"

namespace talvero::platform::linux_audio {

namespace {

// The formats offered at a source's own rate; the server converts to any of them.
constexpr SampleFormat kOfferedFormats[] = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16};

struct Source {
  std::string name;         // the server's identifier, stable across restarts
  std::string description;  // what the desktop shows
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;  // capped at 2: the recording is mixed to mono anyway
};

struct SourceQuery {
  const PulseConnection* connection;
  std::vector<Source> sources;
};

// Runs once per source and then a last time with `end` set, or negative on an error. Two sources
// make three calls, and only the third wakes the waiting thread.
void on_source(pa_context*, const pa_source_info* info, int end, void* user) {
  auto* query = static_cast<SourceQuery*>(user);
  if (end != 0 || !info) {
    signal_waiters(query->connection);
    return;
  }
  // A monitor source records what an output is playing, so it is not listed as an input.
  if (info->monitor_of_sink != PA_INVALID_INDEX || !info->name) return;
  std::string description = info->description && *info->description ? info->description : info->name;
  // The strings are copied because libpulse's info is valid only during the callback. Six channels
  // become 2, one stays 1.
  query->sources.push_back({info->name, std::move(description), info->sample_spec.rate,
                            static_cast<std::uint16_t>(std::min<unsigned>(info->sample_spec.channels, 2))});
}

struct ServerQuery {
  const PulseConnection* connection;
  std::optional<std::string> default_source;
};

void on_server(pa_context*, const pa_server_info* info, void* user) {
  auto* query = static_cast<ServerQuery*>(user);
  // A server without a default source leaves this empty, and the snapshot then has no default
  // device.
  if (info && info->default_source_name) query->default_source = info->default_source_name;
  signal_waiters(query->connection);
}

struct ServerListing {
  std::vector<Source> sources;
  std::optional<std::string> default_source;
};

// The server's sources and its default source; the error text is
// `kNoAnswerText` when the server was still there but did not answer.
util::Result<ServerListing> list_sources(const PulseConnection& connection, AnswerDeadline deadline) {
  // The callbacks write into these locals. That is sound because `wait_for` returns only once the
  // operation has ended or been cancelled.
  SourceQuery sources{&connection, {}};
  ServerQuery server{&connection, std::nullopt};
  PulseConnection::Lock lock(connection);
  pa_context* context = connection.context();
  // Both requests share one deadline, so the second gets only the time the first left over. If the
  // first fails, the second is not sent.
  if (!connection.wait_for(pa_context_get_source_info_list(context, on_source, &sources), deadline) ||
      !connection.wait_for(pa_context_get_server_info(context, on_server, &server), deadline))
    return util::fail(connection.alive() ? PulseConnection::kNoAnswerText : connection.error_text());
  return ServerListing{std::move(sources.sources), std::move(server.default_source)};
}

// Holds its own copy of the source and a share of the connection, so it stays usable after a newer
// snapshot has replaced the one it came from.
class PulseDevice final : public AudioDevice {
 public:
  PulseDevice(std::shared_ptr<PulseConnection> connection, Source source)
      : connection_(std::move(connection)), source_(std::move(source)) {}

  util::Result<std::string> name() const override { return source_.description; }

  util::Result<std::vector<SupportedInputRange>> supported_input_configs() const override {
    std::vector<SupportedInputRange> ranges;
    if (source_.channels == 0) return ranges;
    // Minimum and maximum are the same rate: a stereo source at 48000 Hz gives three ranges of
    // 48000 to 48000, one per format.
    for (SampleFormat format : kOfferedFormats) ranges.push_back({source_.channels, source_.rate, source_.rate, format});
    return ranges;
  }

  util::Result<InputConfig> default_input_config() const override {
    if (source_.channels == 0 || source_.rate == 0) return util::fail(audio_error::stream_type_not_supported());
    PulseConnection::Lock lock(*connection_);
    if (!connection_->alive()) return util::fail(audio_error::device_not_available());
    return InputConfig{source_.channels, source_.rate, SampleFormat::F32};
  }

  util::Result<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config,
                                                               InputDataCallback on_data,
                                                               InputErrorCallback on_error,
                                                               AnswerDeadline deadline) override {
    // The source is opened by the server's name for it; the description serves only for display.
    return open_record_stream(connection_, source_.name, config, std::move(on_data), std::move(on_error),
                              deadline);
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  Source source_;
};

}  // namespace

// Not modified once `keep` has stored it, so readers copy the pointer under the mutex and then
// read without it.
struct PulseHost::Snapshot {
  std::string error;  // empty when the server answered
  std::vector<std::shared_ptr<AudioDevice>> devices;
  std::shared_ptr<AudioDevice> default_input;
};

// Shared separately from the host because the connection's callback holds it: devices can keep a
// connection, and so its events, alive after the host is gone.
struct PulseHost::Watch {
  std::atomic<bool> changed{false};
  std::mutex mutex;
  std::function<void()> listener;

  // Runs on the loop's thread under the loop's lock. The listener must therefore not wait for the
  // server there, as that thread delivers the answers. It is called on a copy, outside the mutex,
  // so it may itself call `watch_devices`.
  void fire() {
    changed.store(true);
    std::function<void()> call;
    {
      std::lock_guard lock(mutex);
      call = listener;
    }
    if (call) call();
  }
};

PulseHost::PulseHost() : watch_(std::make_shared<Watch>()) {}
PulseHost::~PulseHost() = default;

PulseHost::ServerAnswer PulseHost::refresh(AnswerDeadline deadline) {
  std::shared_ptr<PulseConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  // Cleared before asking: a change reported during the listing marks it again.
  watch_->changed.store(false);
  // Stores the failure and classifies it by its text: the no-answer text is kept as it is and
  // means Unresponsive, while anything else gets the prefix and means Absent.
  auto failed = [this](const std::string& text, std::shared_ptr<PulseConnection> waiting) {
    bool reached = text == PulseConnection::kNoAnswerText;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->error = reached ? text : "no sound server answers: " + text;
    // A server that did not answer is connected to afresh next time; the
    // connection that asked it stays until then, to hear it answer again.
    bool asked = false;
    if (waiting) {
      PulseConnection::Lock lock(*waiting);
      asked = waiting->alive();
      if (asked) waiting->ask_for_answer();
    }
    // Done after the lock's scope has ended, since this may drop the last reference to the
    // connection.
    if (!asked) waiting.reset();
    // With no connection stored, the next refresh has to open a new one.
    keep(nullptr, std::move(snapshot), std::move(waiting));
    return reached ? ServerAnswer::Unresponsive : ServerAnswer::Absent;
  };
  if (connection && !connection->alive_now()) connection.reset();
  if (!connection) {
    auto connected = PulseConnection::connect(deadline);
    if (!connected) return failed(connected.error(), nullptr);
    connection = std::move(connected.value());
    PulseConnection::Lock lock(*connection);
    // Subscribed before the sources are listed, so a change between the two is still reported. The
    // function captures the watch, not the host.
    connection->watch_sources([watch = watch_] { watch->fire(); });
  }
  auto listing = list_sources(*connection, deadline);
  if (!listing) return failed(listing.error(), std::move(connection));

  auto snapshot = std::make_shared<Snapshot>();
  for (auto& source : listing.value().sources) {
    // Compared before the source is moved into its device below. An absent default equals no name.
    bool is_default = listing.value().default_source == source.name;
    auto device = std::make_shared<PulseDevice>(connection, std::move(source));
    if (is_default) snapshot->default_input = device;
    snapshot->devices.push_back(std::move(device));
  }
  keep(std::move(connection), std::move(snapshot), nullptr);
  return ServerAnswer::Answered;
}

// The parameters outlive the local lock guard. This matters because destroying a connection waits
// for its loop's thread, which should not happen while the mutex is held.
void PulseHost::keep(std::shared_ptr<PulseConnection> connection, std::shared_ptr<const Snapshot> snapshot,
                     std::shared_ptr<PulseConnection> waiting) {
  std::lock_guard lock(mutex_);
  // The swapped-out values go with the parameters, after the lock.
  std::swap(connection_, connection);
  std::swap(snapshot_, snapshot);
  std::swap(waiting_, waiting);
}

// Refreshes only when nothing has been stored yet. The result is not null, as `refresh` stores a
// snapshot on every path. Two threads arriving first may both refresh, and the later one's
// snapshot stays.
std::shared_ptr<const PulseHost::Snapshot> PulseHost::snapshot() {
  {
    std::lock_guard lock(mutex_);
    if (snapshot_) return snapshot_;
  }
  (void)refresh(answer_deadline_from_now());
  std::lock_guard lock(mutex_);
  return snapshot_;
}

util::Result<std::vector<std::shared_ptr<AudioDevice>>> PulseHost::devices() {
  auto now = snapshot();
  if (!now->error.empty()) return util::fail(now->error);
  return now->devices;
}

// Null both when the server has no listed default source and when the refresh failed; only
// `devices` passes the error on.
std::shared_ptr<AudioDevice> PulseHost::default_input_device() { return snapshot()->default_input; }

void PulseHost::refresh_devices(AnswerDeadline deadline) { (void)refresh(deadline); }

// Reading does not clear the mark; the next `refresh` does.
bool PulseHost::devices_changed() { return watch_->changed.load(); }

void PulseHost::watch_devices(std::function<void()> changed) {
  std::lock_guard lock(watch_->mutex);
  // A `fire` that has already copied the previous listener may still call it after this returns.
  watch_->listener = std::move(changed);
}

}  // namespace talvero::platform::linux_audio
