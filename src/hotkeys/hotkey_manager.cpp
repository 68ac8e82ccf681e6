/*
 * Runs a pipeline of two threads: the tap thread turns platform key events into raw events, and
 * the worker turns those into presses and releases that the owner polls. The registered and
 * blocked sets are shared with the manager through shared pointers. The worker starts only after
 * the tap has reported that it is open.
 */
#include "hotkeys/hotkey_manager.h"

#include <functional>
#include <string>
#include <utility>

#include "hotkeys/tap_callback.h"

namespace talvero::hotkeys {

namespace {

// The readiness reply: the tap's waker, or why the tap could not be opened.
struct Readiness {
  std::optional<std::string> error;
  platform::TapWaker waker;
};

void run_event_tap(std::shared_ptr<platform::KeySource> source, std::shared_ptr<const BlockedHotkeys> blocked,
                   util::Sender<RawKeyEvent> raw_events, std::shared_ptr<std::atomic<bool>> running,
                   util::Sender<Readiness> ready) {
  auto tap = source->open_tap();
  if (!tap) {
    ready.send(Readiness{tap.error(), {}});
    return;
  }
  // The waker is handed over before the first sleep, so the manager can always interrupt the loop
  // below.
  ready.send(Readiness{std::nullopt, tap.value()->waker()});
  ready.reset();
  TapCallback callback(blocked);
  auto handle = [&](const platform::KeyEvent& event) {
    TapDecision decision = callback.on_event(event);
    // Forwarding and swallowing are separate answers.
    if (decision.forward) raw_events.send(*decision.forward);
    return decision.swallow;
  };
  // Sleeps until keys come or the manager wakes it (a changed registration, or the drop).
  std::uint64_t seen_generation = 0;
  while (running->load()) {
    // The reader starts at 0 and the set at 1, so the first pass always installs the current
    // combinations. Looking before each sleep picks up the change that caused a wake.
    if (auto keys = blocked->swallowed_keys_since(seen_generation)) tap.value()->set_swallowed(std::move(*keys));
    tap.value()->run_slice(platform::kUntilWoken, handle);
  }
}

// Ends when the tap thread is gone (its sender closes the channel).
void run_hotkey_worker(util::Receiver<RawKeyEvent> raw_events, std::shared_ptr<RegisteredHotkeys> registered,
                       util::Sender<HotkeyEvent> hotkey_events, std::shared_ptr<std::atomic<bool>> running,
                       std::function<void()> on_events) {
  while (running->load()) {
    auto raw = raw_events.recv();
    if (!raw) return;
    auto events = registered->apply(*raw);
    // Events are queued before the callback runs, so an owner woken by it finds them.
    for (const auto& event : events) hotkey_events.send(event);
    if (!events.empty() && on_events) on_events();
  }
}

}  // namespace

HotkeyResult<std::unique_ptr<HotkeyManager>> HotkeyManager::create(
    std::shared_ptr<platform::KeySource> source, std::shared_ptr<platform::AccessibilityTrust> trust,
    std::function<void()> on_events) {
  if (!trust || !trust->is_trusted()) return accessibility_not_granted();
  if (!source) return event_tap_failed("no key source");

  auto manager = std::make_unique<HotkeyManager>(Token{});
  auto [raw_sender, raw_receiver] = util::make_channel<RawKeyEvent>();
  auto [ready_sender, ready_receiver] = util::make_channel<Readiness>();
  // The raw sender moves into the thread, so the channel closes when the tap function ends.
  manager->tap_thread_ = std::thread(run_event_tap, std::move(source), manager->blocked_, std::move(raw_sender),
                                     manager->tap_running_, std::move(ready_sender));
  auto ready = ready_receiver.recv();
  if (!ready || ready->error) {
    // The thread has replied (or died) and ends by itself; the manager's
    // drop joins it.
    return event_tap_failed(ready ? *ready->error : "Event tap thread terminated unexpectedly");
  }
  // Must be set before the manager is returned, since registering and unregistering call it
  // without a check. After a failed creation it is still empty, which is why the destructor tests
  // it.
  manager->wake_tap_ = std::move(ready->waker);
  auto [event_sender, event_receiver] = util::make_channel<HotkeyEvent>();
  manager->events_ = std::move(event_receiver);
  manager->worker_thread_ = std::thread(run_hotkey_worker, std::move(raw_receiver), manager->registered_,
                                        std::move(event_sender), manager->worker_running_, std::move(on_events));
  return manager;
}

HotkeyManager::~HotkeyManager() {
  // The flags drop before the wake, so the tap loop sees the stop as soon as its slice returns.
  // The end of the tap thread closes the raw channel, which releases a worker waiting in recv.
  tap_running_->store(false);
  worker_running_->store(false);
  if (wake_tap_) wake_tap_();
  if (tap_thread_.joinable()) tap_thread_.join();
  if (worker_thread_.joinable()) worker_thread_.join();
}

// The tap thread takes up a changed set of kept combinations at once.
HotkeyResult<HotkeyId> HotkeyManager::register_hotkey(const Hotkey& hotkey) {
  auto id = registered_->add(hotkey, *blocked_);
  // The set has already changed by now, so the woken tap reads the new generation; a failed
  // registration wakes nobody.
  if (id) wake_tap_();
  return id;
}

HotkeyStatus HotkeyManager::unregister_hotkey(HotkeyId id) {
  auto removed = registered_->remove(id, *blocked_);
  if (removed) wake_tap_();
  return removed;
}

std::optional<HotkeyEvent> HotkeyManager::try_recv_hotkey_event() { return events_.try_recv(); }

}  // namespace talvero::hotkeys
