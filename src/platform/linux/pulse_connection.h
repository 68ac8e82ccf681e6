#pragma once
// One connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio interface): a libpulse threaded main loop with its own thread
// and a context connected on it. Every libpulse call on the context and its
// streams is made under the loop's lock (`Lock`); libpulse runs the callbacks
// on the loop's thread with that lock held. Each wait has a deadline, so a
// server that stops answering costs at most that long and never hangs a
// caller. The server is never started by us (no autospawn). Destruction
// disconnects and stops the loop thread, waiting for it: it must run neither
// on that thread nor under the lock (the thread may be waiting for it), so
// the last reference to a connection is never dropped inside a `Lock`.

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio_input.h"
#include "util/result.h"

namespace talvero::platform::linux_audio {

class PulseConnection {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Holds the loop's lock for its scope.
  class Lock {
   public:
    explicit Lock(const PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Connects to the server the desktop session names (PULSE_SERVER, the
  // session's runtime folder, ...); the error text says why none answered,
  // and is `kNoAnswerText` when one was reached but did not answer in time.
  static util::Result<std::shared_ptr<PulseConnection>> connect(AnswerDeadline deadline);
  static constexpr const char* kNoAnswerText = "the sound server did not answer in time";

  // Made only by `connect`.
  explicit PulseConnection(Key) {}
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* loop() const { return loop_; }

  // Under the lock: whether the context is still connected to the server.
  bool alive() const;
  // The same, taking the lock itself.
  bool alive_now() const;
  // Under the lock: the context's last error as text.
  std::string error_text() const;

  // Under the lock: waits until `done()` holds, the context fails or the
  // deadline passes; answers `done()`. Callbacks that change what `done`
  // reads wake it with `pa_threaded_mainloop_signal`.
  bool wait_until(const std::function<bool()>& done, AnswerDeadline deadline) const;

  // Under the lock: waits for `operation` (which it releases) to finish;
  // false when the server did not answer by the deadline or went away.
  bool wait_for(pa_operation* operation, AnswerDeadline deadline) const;

  // Under the lock: from now on `changed` runs (on the loop's thread, under
  // the lock) whenever a source comes or goes or the server's defaults
  // change, and once the server answers the request of `ask_for_answer`.
  void watch_sources(std::function<void()> changed);
  // Under the lock: sends a request whose answer calls the watcher, so that
  // a server that stopped answering is noticed when it answers again.
  void ask_for_answer();

 private:
  static void on_sources_changed(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user);
  static void on_server_answered(pa_context*, const pa_server_info*, void* user);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::function<void()> sources_changed_;
};

// What a callback calls to wake the waits of `wait_until`.
void signal_waiters(const PulseConnection* connection);

}  // namespace talvero::platform::linux_audio
