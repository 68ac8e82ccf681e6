/*
 * Checks when a hotkey counts as matched, first for the modifier rule alone and then for modifiers
 * and key together. The functions are called directly with plain values, so no key source or
 * worker thread takes part.
 */
#include "hotkeys/hotkey_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvero::hotkeys {
namespace {

using namespace modifier;

TEST(ModifiersMatch, PairsSidesAndFn) {
  struct Case {
    std::string name;
    ModifierSet registered;
    ModifierSet held;
    bool matches;
  };
  // A side-less modifier has both side bits set, yet one held side satisfies it: kShift matches
  // kShiftLeft. A one-sided modifier needs its own bit but tolerates the other, so kCmdLeft
  // matches with both Commands held.
  const std::vector<Case> cases = {
      {"side-less pair, left held", kShift, kShiftLeft, true},
      {"side-less pair, right held", kShift, kShiftRight, true},
      {"side-less pair, both held", kShift, kShift, true},
      {"side-less pair, none held", kShift, 0, false},
      {"left only, right held", kCmdLeft, kCmdRight, false},
      {"left only, both held", kCmdLeft, kCommand, true},
      {"an unregistered pair must not be held", kShift | kCommand, kShiftLeft | kCmdLeft | kCtrlLeft, false},
      {"fn must be equal: missing", kFn, 0, false},
      {"fn must be equal: extra", kShift, kShiftLeft | kFn, false},
      {"fn alone", kFn, kFn, true},
      {"fn with another modifier held", kFn, kFn | kOptRight, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(modifiers_match(c.registered, c.held), c.matches);
  }
}

TEST(HotkeyMatches, KeyMustBeEqualOrAbsentInBoth) {
  const Hotkey keyed{kCommand, Key::K};
  const Hotkey modifier_only{kCommand, std::nullopt};
  EXPECT_TRUE(hotkey_matches(keyed, kCmdLeft, Key::K));
  EXPECT_FALSE(hotkey_matches(keyed, kCmdLeft, Key::J));
  EXPECT_FALSE(hotkey_matches(keyed, kCmdLeft, std::nullopt));
  EXPECT_TRUE(hotkey_matches(modifier_only, kCmdRight, std::nullopt));
  // An extra key spoils a modifier-only hotkey even though the modifiers match.
  EXPECT_FALSE(hotkey_matches(modifier_only, kCmdRight, Key::K));
}

}  // namespace
}  // namespace talvero::hotkeys
