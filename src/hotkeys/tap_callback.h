#pragma once
// The key tap's decision for each event: keeps track of the held modifier
// keys, says which raw key event (if any) goes to the worker, and whether the
// event is to be kept from the focused application. It lives on the tap
// thread and is called only there, so its state needs no lock.

#include <memory>
#include <optional>

#include "hotkeys/blocked_hotkeys.h"
#include "hotkeys/hotkey_events.h"
#include "platform/key_source.h"

namespace talvero::hotkeys {

struct TapDecision {
  std::optional<RawKeyEvent> forward;
  bool swallow = false;

  bool operator==(const TapDecision&) const = default;
};

class TapCallback {
 public:
  explicit TapCallback(std::shared_ptr<const BlockedHotkeys> blocked) : blocked_(std::move(blocked)) {}

  TapDecision on_event(const platform::KeyEvent& event);

 private:
  // The held modifiers with the Fn bit taken from the event's Fn flag.
  ModifierSet effective(std::uint64_t flags) const;
  // A missed modifier change is repaired from the flags of the next event.
  void sync_from_flags(std::uint64_t flags);
  TapDecision flags_changed(const platform::KeyEvent& event);

  std::shared_ptr<const BlockedHotkeys> blocked_;
  ModifierSet held_ = 0;
};

}  // namespace talvero::hotkeys
