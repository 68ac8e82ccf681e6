/*
 * Holds the hotkeys to withhold and a generation counter, both under one mutex. Adding or removing
 * a hotkey raises the counter, so a reader that remembers the last value rebuilds its key list
 * only after a change, while is_blocked reads the list directly.
 */
#include "hotkeys/blocked_hotkeys.h"

#include <algorithm>

#include "hotkeys/hotkey_matching.h"

namespace talvero::hotkeys {

namespace {

// Caps Lock reports as a modifier change, not as a key a grab could hold.
constexpr std::uint16_t kCapsLockCode = 0x39;

std::optional<platform::SwallowedKey> swallowed_key(const Hotkey& hotkey) {
  using namespace modifier;
  if (!hotkey.key) return std::nullopt;
  auto code = key_code(*hotkey.key);
  if (!code || *code == kCapsLockCode) return std::nullopt;
  std::uint64_t flags = 0;
  if (hotkey.modifiers & kShift) flags |= platform::kFlagShift;
  if (hotkey.modifiers & kControl) flags |= platform::kFlagControl;
  if (hotkey.modifiers & kOption) flags |= platform::kFlagOption;
  if (hotkey.modifiers & kCommand) flags |= platform::kFlagCommand;
  if (hotkey.modifiers & kFn) flags |= platform::kFlagFn;
  bool one_side = false;
  // A pair with just one side named sets one_side; naming both sides means either will do and
  // leaves it false. One such pair is enough.
  for (ModifierSet pair : {kShift, kControl, kOption, kCommand}) {
    const ModifierSet named = hotkey.modifiers & pair;
    one_side = one_side || (named != 0 && named != pair);
  }
  return platform::SwallowedKey{flags, *code, one_side};
}

}  // namespace

void BlockedHotkeys::add(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  // Duplicates are kept, and remove erases one copy at a time.
  hotkeys_.push_back(hotkey);
  ++generation_;
}

void BlockedHotkeys::remove(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  if (auto found = std::find(hotkeys_.begin(), hotkeys_.end(), hotkey); found != hotkeys_.end()) {
    hotkeys_.erase(found);
    ++generation_;
  }
}

bool BlockedHotkeys::is_blocked(ModifierSet held, const std::optional<Key>& key) const {
  std::lock_guard lock(mutex_);
  return std::any_of(hotkeys_.begin(), hotkeys_.end(),
                     [&](const Hotkey& hotkey) { return hotkey_matches(hotkey, held, key); });
}

std::optional<std::vector<platform::SwallowedKey>> BlockedHotkeys::swallowed_keys_since(
    std::uint64_t& seen_generation) const {
  std::lock_guard lock(mutex_);
  // No value means unchanged, whereas an empty list means there is nothing left to grab.
  if (seen_generation == generation_) return std::nullopt;
  seen_generation = generation_;
  std::vector<platform::SwallowedKey> keys;
  for (const auto& hotkey : hotkeys_) {
    auto key = swallowed_key(hotkey);
    // Left Shift+K and right Shift+K translate to the same entry, so it is listed once.
    if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
  }
  return keys;
}

}  // namespace talvero::hotkeys
