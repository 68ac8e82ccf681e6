/*
 * Keeps the hotkeys by id together with the set of ids now down, and turns raw key events into
 * press and release events. Every call holds the same mutex throughout, so a hotkey cannot vanish
 * while an event is being matched, and ids in the down set are always registered ones.
 */
#include "hotkeys/registered_hotkeys.h"

#include "hotkeys/hotkey_matching.h"

namespace talvero::hotkeys {

// A C++ mutex is never poisoned, so neither call has a "poisoned lock" error.
HotkeyResult<HotkeyId> RegisteredHotkeys::add(const Hotkey& hotkey, BlockedHotkeys& blocked) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, existing] : registered_) {
    if (existing == hotkey) return already_registered(existing, id);
  }
  // The id is taken only after the duplicate check, so a refused hotkey uses none up.
  const HotkeyId id = next_id_++;
  registered_.emplace(id, hotkey);
  blocked.add(hotkey);
  return id;
}

HotkeyStatus RegisteredHotkeys::remove(HotkeyId id, BlockedHotkeys& blocked) {
  std::lock_guard lock(mutex_);
  auto found = registered_.find(id);
  if (found == registered_.end()) return hotkey_not_found(id);
  // Must come before the erase, which destroys the hotkey that `found` refers to.
  blocked.remove(found->second);
  registered_.erase(found);
  active_.erase(id);
  return std::monostate{};
}

std::vector<HotkeyEvent> RegisteredHotkeys::apply(const RawKeyEvent& event) {
  std::lock_guard lock(mutex_);
  std::vector<HotkeyEvent> events;
  for (const auto& [id, hotkey] : registered_) {
    if (event.pressed) {
      if (!active_.contains(id) && hotkey_matches(hotkey, event.modifiers, event.key)) {
        active_.insert(id);
        events.push_back({id, HotkeyState::Pressed});
      }
      continue;
    }
    if (!active_.contains(id)) continue;
    // Modifiers are not compared when the hotkey's own key comes up. Another key coming up leaves
    // it down.
    const bool released = hotkey.key ? (event.key == hotkey.key ||
                                        (!event.key && !modifiers_match(hotkey.modifiers, event.modifiers)))
                                     : !event.key;
    if (released) {
      active_.erase(id);
      events.push_back({id, HotkeyState::Released});
    }
  }
  return events;
}

}  // namespace talvero::hotkeys
