#pragma once
// Whether held modifiers and a key make up a registered hotkey. For each pair
// (Command, Shift, Control, Option): both bits registered means either side
// held, one bit means that side held (the other may be too), no bit means
// neither side held. Fn must be equal, and so must the key (or both absent).

#include <optional>

#include "hotkeys/hotkey.h"

namespace talvero::hotkeys {

bool modifiers_match(ModifierSet registered, ModifierSet held);
bool hotkey_matches(const Hotkey& hotkey, ModifierSet held, const std::optional<Key>& key);

}  // namespace talvero::hotkeys
