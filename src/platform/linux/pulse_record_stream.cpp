/*
 * Opens a corked recording stream on a named source and returns the object whose `play` starts it.
 * `open_record_stream` checks the format, connects and waits until the stream is ready or has
 * failed; libpulse then calls back on its loop thread with the `RecordState` that the stream
 * object owns. That state and the stream are touched under the connection's lock, and the releaser
 * replaces the callbacks before the state is freed.
 */
#include "platform/linux/pulse_record_stream.h"

#include <pulse/error.h>
#include <pulse/stream.h>

#include <cstdint>
#include <optional>

#include "util/guard.h"

namespace talvero::platform::linux_audio {

namespace {

constexpr pa_usec_t kFragmentMicros = 20'000;

// Samples keep the machine's byte order, and PA_SAMPLE_S24NE is three packed bytes, not a 32-bit
// container. A format without a counterpart gives none, which refuses the configuration.
std::optional<pa_sample_format_t> pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I32: return PA_SAMPLE_S32NE;
    case SampleFormat::I24: return PA_SAMPLE_S24NE;
    case SampleFormat::I16: return PA_SAMPLE_S16NE;
    case SampleFormat::U8: return PA_SAMPLE_U8;
    default: return std::nullopt;
  }
}

// `pa_context_errno` holds the context's last error, so this is called under the lock and before
// the failed stream is released, which may send another request. A dead connection is checked
// first and counts as a missing device whatever error it left.
std::string build_error(const PulseConnection& connection) {
  if (!connection.alive()) return audio_error::device_not_available();
  switch (pa_context_errno(connection.context())) {
    case PA_ERR_NOENTITY: return audio_error::device_not_available();
    case PA_ERR_NOTSUPPORTED: return audio_error::stream_config_not_supported();
    case PA_ERR_INVALID: return audio_error::invalid_argument();
    default: return audio_error::backend_specific(connection.error_text());
  }
}

// What the callbacks use; read and written only under the loop's lock.
struct RecordState {
  // Not owning: the stream object holds the shared pointer that keeps the connection alive.
  const PulseConnection* connection = nullptr;
  InputDataCallback on_data;
  InputErrorCallback on_error;
  // Bytes of one sample of one channel, so `on_data` counts samples over all channels: 3840 bytes
  // of stereo F32 are 960 samples, or 480 frames.
  std::size_t sample_size = 4;
  // Set once `play` has succeeded. Before that, a failing stream is told through return values and
  // not through `on_error`.
  bool running = false;
  bool loss_reported = false;
  // -1 until the server answers, then libpulse's success flag: 1 done, 0 refused.
  int uncork_success = -1;
};

void on_readable(pa_stream* stream, std::size_t, void* user) {
  auto* state = static_cast<RecordState*>(user);
  const void* data = nullptr;
  std::size_t bytes = 0;
  // An empty buffer gives zero bytes and ends the loop; a hole gives null data with a byte count
  // above zero, so it must still be dropped.
  while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    // A null fragment is a hole in the source's timeline: nothing to deliver.
    // An exception must not cross libpulse's C frames.
    if (data) (void)util::guarded("audio input", [&] { state->on_data(data, bytes / state->sample_size); });
    // Needed after holes and failed callbacks too: without the drop, the next peek returns the
    // same fragment and the loop never ends.
    pa_stream_drop(stream);
  }
}

void on_stream_state(pa_stream* stream, void* user) {
  auto* state = static_cast<RecordState*>(user);
  // Comes before the early return, since `open_record_stream` waits on exactly the changes that
  // are not losses.
  signal_waiters(state->connection);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || !state->running || state->loss_reported) return;
  // Set before the call, so a callback that throws still counts as the one report.
  state->loss_reported = true;
  (void)util::guarded("audio input", [&] { state->on_error(audio_error::device_not_available()); });
}

void on_uncorked(pa_stream*, int success, void* user) {
  auto* state = static_cast<RecordState*>(user);
  // Stored before the wake-up, so `play` finds the answer and not -1.
  state->uncork_success = success;
  signal_waiters(state->connection);
}

// A stream the server has not created yet cannot be disconnected: libpulse
// refuses until the server's answer names the stream. The context keeps the
// stream until it ends, so it is disconnected when that answer comes.
void disconnect_once_created(pa_stream* stream, void*) {
  // Disconnecting changes the state again and re-enters this callback, which then does nothing.
  if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
}

// Under the loop's lock: none of our callbacks runs once this returns, and
// no stream is left on the server, even one it has yet to create.
struct StreamReleaser {
  void operator()(pa_stream* stream) const {
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_state_t state = pa_stream_get_state(stream);
    // The late disconnect gets no user data, because the `RecordState` may be gone when the server
    // answers.
    pa_stream_set_state_callback(stream, state == PA_STREAM_CREATING ? disconnect_once_created : nullptr, nullptr);
    // Comes after the callbacks are replaced, so our own disconnect is not reported as a lost
    // device.
    if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
};
using StreamHandle = std::unique_ptr<pa_stream, StreamReleaser>;

class PulseRecordStream final : public AudioStream {
 public:
  PulseRecordStream(std::shared_ptr<PulseConnection> connection, StreamHandle stream,
                    std::unique_ptr<RecordState> state)
      : connection_(std::move(connection)), stream_(std::move(stream)), state_(std::move(state)) {}

  // Left to the members' reverse order, `state_` would be freed before the stream that points to
  // it, and without the lock. So the stream is released here first.
  ~PulseRecordStream() override {
    PulseConnection::Lock lock(*connection_);
    stream_.reset();
  }

  util::Status play(AnswerDeadline deadline) override {
    PulseConnection::Lock lock(*connection_);
    pa_stream* stream = stream_.get();
    if (pa_stream_get_state(stream) != PA_STREAM_READY) return util::fail(audio_error::device_gone_at_play());
    // Clears the answer of an earlier call, which would otherwise pass for this one's.
    state_->uncork_success = -1;
    bool answered = connection_->wait_for(pa_stream_cork(stream, 0, on_uncorked, state_.get()), deadline);
    // Checked before `answered`: a device lost during the wait is told as such, not as a server
    // that gave no answer.
    if (pa_stream_get_state(stream) != PA_STREAM_READY) return util::fail(audio_error::device_gone_at_play());
    if (!answered) return util::fail(audio_error::backend_specific(PulseConnection::kNoAnswerText));
    if (state_->uncork_success != 1) return util::fail(audio_error::backend_specific(connection_->error_text()));
    // The lock is held from the state check above to here, so a loss is either seen by that check
    // or reported by `on_stream_state`.
    state_->running = true;
    return {};
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  StreamHandle stream_;
  std::unique_ptr<RecordState> state_;
};

}  // namespace

util::Result<std::unique_ptr<AudioStream>> open_record_stream(std::shared_ptr<PulseConnection> connection,
                                                              const std::string& source_name,
                                                              const InputConfig& config, InputDataCallback on_data,
                                                              InputErrorCallback on_error, AnswerDeadline deadline) {
  auto format = pulse_format(config.format);
  if (!format) return util::fail(audio_error::stream_config_not_supported());
  pa_sample_spec spec{*format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
  // The channel count is compared before narrowing: 257 channels would become 1 in the 8-bit field
  // and pass as a valid spec.
  if (config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec))
    return util::fail(audio_error::stream_config_not_supported());

  // Declared before the lock and the stream, so an early return releases the stream first, still
  // under the lock, and frees the state last.
  auto state = std::make_unique<RecordState>();
  state->connection = connection.get();
  state->on_data = std::move(on_data);
  state->on_error = std::move(on_error);
  state->sample_size = sample_format_size(config.format);

  PulseConnection::Lock lock(*connection);
  if (!connection->alive()) return util::fail(audio_error::device_not_available());
  StreamHandle stream(pa_stream_new(connection->context(), "Dictation", &spec, nullptr));
  if (!stream) return util::fail(build_error(*connection));
  pa_stream_set_state_callback(stream.get(), on_stream_state, state.get());
  pa_stream_set_read_callback(stream.get(), on_readable, state.get());

  pa_buffer_attr attributes{};
  // The largest 32-bit value leaves a field to the server; only the fragment size matters for
  // recording here.
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(-1);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  // At 48000 Hz, mono F32, 20 ms are 960 frames of 4 bytes, so 3840 bytes.
  attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMicros, &spec));
  // PA_STREAM_ADJUST_LATENCY lets the server tune the source's own latency to the fragment size,
  // instead of only cutting up larger blocks.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream.get(), source_name.c_str(), &attributes, flags) < 0)
    return util::fail(build_error(*connection));
  pa_stream* raw = stream.get();
  // A failed or terminated stream also ends the wait, so a missing source is told at once and not
  // at the deadline.
  bool settled = connection->wait_until([raw] {
    pa_stream_state_t now = pa_stream_get_state(raw);
    return now == PA_STREAM_READY || !PA_STREAM_IS_GOOD(now);
  }, deadline);
  // The stream may still be in creation here; its releaser then leaves the disconnect for the
  // server's late answer.
  if (!settled) return util::fail(audio_error::backend_specific(PulseConnection::kNoAnswerText));
  if (pa_stream_get_state(raw) != PA_STREAM_READY) return util::fail(build_error(*connection));
  return std::unique_ptr<AudioStream>(
      std::make_unique<PulseRecordStream>(std::move(connection), std::move(stream), std::move(state)));
}

}  // namespace talvero::platform::linux_audio
