#include "hotkeys/hotkey_manager.h"

#include <chrono>
#include <string>
#include <utility>

#include "hotkeys/tap_callback.h"

namespace talvero::hotkeys {

namespace {

constexpr std::chrono::milliseconds kSlice{100};

// The readiness reply: none for success, else why the tap could not be opened.
using Readiness = std::optional<std::string>;

void run_event_tap(std::shared_ptr<platform::KeySource> source, std::shared_ptr<const BlockedHotkeys> blocked,
                   util::Sender<RawKeyEvent> raw_events, std::shared_ptr<std::atomic<bool>> running,
                   util::Sender<Readiness> ready) {
  auto tap = source->open_tap();
  if (!tap) {
    ready.send(tap.error());
    return;
  }
  ready.send(std::nullopt);
  ready.reset();
  TapCallback callback(blocked);
  auto handle = [&](const platform::KeyEvent& event) {
    TapDecision decision = callback.on_event(event);
    if (decision.forward) raw_events.send(*decision.forward);
    return decision.swallow;
  };
  std::uint64_t seen_generation = 0;
  while (running->load()) {
    if (auto keys = blocked->swallowed_keys_since(seen_generation)) tap.value()->set_swallowed(std::move(*keys));
    tap.value()->run_slice(kSlice, handle);
  }
}

void run_hotkey_worker(util::Receiver<RawKeyEvent> raw_events, std::shared_ptr<RegisteredHotkeys> registered,
                       util::Sender<HotkeyEvent> hotkey_events, std::shared_ptr<std::atomic<bool>> running) {
  while (running->load()) {
    util::RecvStatus status = util::RecvStatus::Timeout;
    auto raw = raw_events.recv_for(kSlice, &status);
    if (status == util::RecvStatus::Closed) return;
    if (!raw) continue;
    for (const auto& event : registered->apply(*raw)) hotkey_events.send(event);
  }
}

}  // namespace

HotkeyResult<std::unique_ptr<HotkeyManager>> HotkeyManager::create(
    std::shared_ptr<platform::KeySource> source, std::shared_ptr<platform::AccessibilityTrust> trust) {
  if (!trust || !trust->is_trusted()) return accessibility_not_granted();
  if (!source) return event_tap_failed("no key source");

  auto manager = std::make_unique<HotkeyManager>(Token{});
  auto [raw_sender, raw_receiver] = util::make_channel<RawKeyEvent>();
  auto [ready_sender, ready_receiver] = util::make_channel<Readiness>();
  manager->tap_thread_ = std::thread(run_event_tap, std::move(source), manager->blocked_, std::move(raw_sender),
                                     manager->tap_running_, std::move(ready_sender));
  auto ready = ready_receiver.recv();
  if (!ready || *ready) {
    // The thread has replied (or died) and ends by itself; the manager's
    // drop joins it.
    return event_tap_failed(ready ? **ready : "Event tap thread terminated unexpectedly");
  }
  auto [event_sender, event_receiver] = util::make_channel<HotkeyEvent>();
  manager->events_ = std::move(event_receiver);
  manager->worker_thread_ = std::thread(run_hotkey_worker, std::move(raw_receiver), manager->registered_,
                                        std::move(event_sender), manager->worker_running_);
  return manager;
}

HotkeyManager::~HotkeyManager() {
  tap_running_->store(false);
  worker_running_->store(false);
  if (tap_thread_.joinable()) tap_thread_.join();
  if (worker_thread_.joinable()) worker_thread_.join();
}

HotkeyResult<HotkeyId> HotkeyManager::register_hotkey(const Hotkey& hotkey) {
  return registered_->add(hotkey, *blocked_);
}

HotkeyStatus HotkeyManager::unregister_hotkey(HotkeyId id) { return registered_->remove(id, *blocked_); }

std::optional<HotkeyEvent> HotkeyManager::try_recv_hotkey_event() { return events_.try_recv(); }

}  // namespace talvero::hotkeys
