#pragma once
// The registered hotkeys, which of them are down, and the next id: the record
// the manager and the worker share. The worker turns each raw key event into
// the presses and releases of the hotkeys it concerns.

#include <map>
#include <mutex>
#include <set>
#include <variant>
#include <vector>

#include "hotkeys/blocked_hotkeys.h"
#include "hotkeys/hotkey_error.h"
#include "hotkeys/hotkey_events.h"

namespace talvero::hotkeys {

// Nothing, or an error.
using HotkeyStatus = util::Expected<std::monostate, HotkeyError>;

class RegisteredHotkeys {
 public:
  // Ids start at 0 and are never reused. The same modifiers and key twice
  // fail ("cmd" and "lcmd" are different hotkeys). The hotkey is blocked too.
  HotkeyResult<HotkeyId> add(const Hotkey& hotkey, BlockedHotkeys& blocked);
  // An unknown id fails; the hotkey is no longer blocked, nor down.
  HotkeyStatus remove(HotkeyId id, BlockedHotkeys& blocked);

  // A press activates every matching hotkey not yet down (so repeats say
  // nothing). A release lets go of a keyed hotkey on its own key, or on a
  // key-less event whose modifiers no longer match; of a modifier-only
  // hotkey on any key-less event.
  std::vector<HotkeyEvent> apply(const RawKeyEvent& event);

 private:
  std::mutex mutex_;
  std::map<HotkeyId, Hotkey> registered_;
  std::set<HotkeyId> active_;
  HotkeyId next_id_ = 0;
};

}  // namespace talvero::hotkeys
