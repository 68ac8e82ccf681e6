/*
 * Runs a libpulse context on a threaded main loop and turns its asynchronous answers into blocking
 * calls with a deadline. `connect` sets up loop, context and state callback, starts the thread and
 * waits for the context to settle; `wait_for` waits for a single operation. Both rest on
 * `wait_until`, which sleeps on the loop and checks its condition again after each signal.
 * Subscription events and server answers both end in the one stored function, `sources_changed_`.
 */
#include "platform/linux/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <optional>

namespace talvero::platform::linux_audio {

namespace {

void on_context_state(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Lives on the stack of `wait_until`, which frees the timer pointing at it before returning.
struct Deadline {
  pa_threaded_mainloop* loop;
  bool passed = false;
};

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
  auto* deadline = static_cast<Deadline*>(userdata);
  deadline->passed = true;
  pa_threaded_mainloop_signal(deadline->loop, 0);
}

}  // namespace

void signal_waiters(const PulseConnection* connection) { pa_threaded_mainloop_signal(connection->loop(), 0); }

PulseConnection::Lock::Lock(const PulseConnection& connection) : loop_(connection.loop_) {
  pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(loop_); }

util::Result<std::shared_ptr<PulseConnection>> PulseConnection::connect(AnswerDeadline deadline) {
  // Owned from the start, so each early return below cleans up through the destructor, which
  // checks for a missing loop or context.
  auto connection = std::make_shared<PulseConnection>(Key());
  connection->loop_ = pa_threaded_mainloop_new();
  if (!connection->loop_) return util::fail("cannot create the sound server's event loop");
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), "Talvero");
  if (!connection->context_) return util::fail("cannot create a sound server context");
  // Set before the thread starts, so no state change can go unnoticed and no lock is needed yet.
  pa_context_set_state_callback(connection->context_, on_context_state, connection->loop_);
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return util::fail("cannot start the sound server's thread");

  // The connection is dropped, when it failed, only once the lock is released.
  std::optional<std::string> failure;
  {
    Lock lock(*connection);
    pa_context* context = connection->context_;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      failure = connection->error_text();
    } else if (!connection->wait_until(
                   [context] {
                     // READY is success; failed and terminated are not "good" and end the wait
                     // early. The states in between keep it waiting.
                     pa_context_state_t state = pa_context_get_state(context);
                     return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                   },
                   deadline)) {
      failure = kNoAnswerText;
    } else if (pa_context_get_state(context) != PA_CONTEXT_READY) {
      failure = connection->error_text();
    }
  }
  if (failure) return util::fail(*failure);
  return connection;
}

PulseConnection::~PulseConnection() {
  // Stopped first: with the loop's thread gone, no callback runs during the
  // teardown below.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    // Disconnecting changes the context's state, which would otherwise call back into the loop
    // being torn down.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // Freed last, because the context was created on this loop's API.
  if (loop_) pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::alive() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

bool PulseConnection::alive_now() const {
  Lock lock(*this);
  return alive();
}

std::string PulseConnection::error_text() const { return pa_strerror(pa_context_errno(context_)); }

bool PulseConnection::wait_until(const std::function<bool()>& done, AnswerDeadline until) const {
  if (done()) return true;
  Deadline deadline{loop_};
  // The deadline is on the steady clock while the timer takes libpulse's own, so only the
  // remaining time is carried over: 250 ms left becomes `pa_rtclock_now()` + 250000. A deadline
  // already past gives 0, and the timer fires at once.
  auto left = until - std::chrono::steady_clock::now();
  auto micros = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(left).count());
  pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + static_cast<pa_usec_t>(micros),
                                               on_deadline, &deadline);
  // Without a timer nothing would bound the wait below.
  if (!timer) return false;
  // A context still connecting is not "alive" yet, but is worth waiting for.
  while (!done() && !deadline.passed && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
    pa_threaded_mainloop_wait(loop_);
  pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  // Asked once more, so a condition that came true together with the deadline still counts as
  // success.
  return done();
}

bool PulseConnection::wait_for(pa_operation* operation, AnswerDeadline deadline) const {
  // libpulse returns null when it cannot issue a request, so callers can pass the result of the
  // request call straight in.
  if (!operation) return false;
  bool finished =
      wait_until([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, deadline);
  // An operation also stops running when it is cancelled, as happens when the context is lost;
  // only DONE means that the server answered.
  bool done = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
  // A request that timed out is abandoned: its callback must not run later
  // against a caller's state that is gone by then.
  if (!finished) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return done;
}

void PulseConnection::on_sources_changed(pa_context*, pa_subscription_event_type_t event, std::uint32_t,
                                         void* user) {
  // The event packs what changed and how into one value. A source that is new or removed passes
  // the check below, as does a change of the server's defaults; only SOURCE with CHANGE is
  // dropped.
  auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  // A source's own changes (running, suspended, volume) come with every
  // recording and change nothing that is listed.
  if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && type == PA_SUBSCRIPTION_EVENT_CHANGE) return;
  auto* connection = static_cast<PulseConnection*>(user);
  if (connection->sources_changed_) connection->sources_changed_();
}

// The answer's content is not read: its arrival alone shows that the server responds again.
void PulseConnection::on_server_answered(pa_context*, const pa_server_info*, void* user) {
  auto* connection = static_cast<PulseConnection*>(user);
  if (connection->sources_changed_) connection->sources_changed_();
}

void PulseConnection::watch_sources(std::function<void()> changed) {
  // Stored before subscribing, so the first event already finds it. `this` stays valid for the
  // callbacks because the destructor stops their thread first.
  sources_changed_ = std::move(changed);
  pa_context_set_subscribe_callback(context_, on_sources_changed, this);
  auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
  // Releasing the operation does not cancel it; the subscription takes effect without anyone
  // waiting for it.
  if (pa_operation* operation = pa_context_subscribe(context_, mask, nullptr, nullptr))
    pa_operation_unref(operation);
}

void PulseConnection::ask_for_answer() {
  if (pa_operation* operation = pa_context_get_server_info(context_, on_server_answered, this))
    pa_operation_unref(operation);
}

}  // namespace talvero::platform::linux_audio
