#pragma once
// The registered hotkeys whose events the key tap keeps from the focused
// application. The manager adds and removes them; the tap's callback asks
// per event, and the tap thread hands the combinations to a tap that keeps
// them by grabbing (X11) whenever they changed.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "hotkeys/hotkey.h"
#include "platform/key_source.h"

namespace talvero::hotkeys {

class BlockedHotkeys {
 public:
  void add(const Hotkey& hotkey);
  void remove(const Hotkey& hotkey);
  bool is_blocked(ModifierSet held, const std::optional<Key>& key) const;
  // The combinations a grabbing tap can keep, when they changed since
  // `seen_generation` (which is brought up to date). Modifier-only hotkeys
  // and mouse buttons cannot be grabbed. A grab names no side, so the tap
  // keeps a grabbed press only when `is_blocked` said so for its event.
  std::optional<std::vector<platform::SwallowedKey>> swallowed_keys_since(std::uint64_t& seen_generation) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Hotkey> hotkeys_;
  // Starts above the value a new reader holds, so the first look sees a change.
  std::uint64_t generation_ = 1;
};

}  // namespace talvero::hotkeys
