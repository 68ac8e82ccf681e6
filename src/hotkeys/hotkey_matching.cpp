/*
 * Compares the two-sided modifiers pair by pair, then Fn and the key by plain equality.
 */
#include "hotkeys/hotkey_matching.h"

#include <array>

namespace talvero::hotkeys {

bool modifiers_match(ModifierSet registered, ModifierSet held) {
  using namespace modifier;
  constexpr std::array<ModifierSet, 4> kPairs{kCommand, kShift, kControl, kOption};
  for (ModifierSet pair : kPairs) {
    const ModifierSet wanted = registered & pair;
    const ModifierSet down = held & pair;
    if (wanted == pair) {
      if (down == 0) return false;
    } else if (wanted != 0) {
      // With only left Shift registered, left alone or both sides held pass, while right alone
      // fails here.
      if ((down & wanted) == 0) return false;
    } else if (down != 0) {
      return false;
    }
  }
  return (registered & kFn) == (held & kFn);
}

bool hotkey_matches(const Hotkey& hotkey, ModifierSet held, const std::optional<Key>& key) {
  return hotkey.key == key && modifiers_match(hotkey.modifiers, held);
}

}  // namespace talvero::hotkeys
