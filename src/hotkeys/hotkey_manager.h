#pragma once
// The hotkey layer: registered hotkeys become press and release events from
// the whole session's keys. Creating the manager checks the accessibility
// trust, starts the key tap's thread (it opens a tap of the key source and
// sleeps on it until keys come or the manager wakes it, deciding per event
// what reaches the worker and what is kept from the focused application) and
// waits for its readiness without a time limit, then starts the worker (it
// sleeps on the raw key events and matches them against the registered
// hotkeys). Dropping the manager wakes and ends both threads at once. The
// layer writes nothing itself, and never a key.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "hotkeys/blocked_hotkeys.h"
#include "hotkeys/hotkey_error.h"
#include "hotkeys/hotkey_events.h"
#include "hotkeys/registered_hotkeys.h"
#include "platform/accessibility_trust.h"
#include "platform/key_source.h"
#include "util/channel.h"

namespace talvero::hotkeys {

class HotkeyManager {
 public:
  // Fails with the accessibility error when untrusted (before any thread
  // starts; no trust check counts as untrusted), or with "Failed to create
  // event tap: {}" and the source's reason. `on_events`, when given, is
  // called on the worker after it queued presses or releases, so the owner
  // can sleep until there are some.
  static HotkeyResult<std::unique_ptr<HotkeyManager>> create(std::shared_ptr<platform::KeySource> source,
                                                             std::shared_ptr<platform::AccessibilityTrust> trust,
                                                             std::function<void()> on_events = {});
  // Only `create` can make one (its threads start there).
  class Token {
    friend class HotkeyManager;
    Token() = default;
  };
  explicit HotkeyManager(Token) {}
  ~HotkeyManager();
  HotkeyManager(const HotkeyManager&) = delete;
  HotkeyManager& operator=(const HotkeyManager&) = delete;

  HotkeyResult<HotkeyId> register_hotkey(const Hotkey& hotkey);
  HotkeyStatus unregister_hotkey(HotkeyId id);
  // The next press or release, without waiting; none also once the worker stopped.
  std::optional<HotkeyEvent> try_recv_hotkey_event();

 private:
  std::shared_ptr<BlockedHotkeys> blocked_ = std::make_shared<BlockedHotkeys>();
  std::shared_ptr<RegisteredHotkeys> registered_ = std::make_shared<RegisteredHotkeys>();
  util::Receiver<HotkeyEvent> events_;
  std::shared_ptr<std::atomic<bool>> tap_running_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<bool>> worker_running_ = std::make_shared<std::atomic<bool>>(true);
  platform::TapWaker wake_tap_;
  std::thread tap_thread_;
  std::thread worker_thread_;
};

}  // namespace talvero::hotkeys
