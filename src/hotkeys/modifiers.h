#pragma once
// The modifier set of a hotkey: one bit per modifier key and side, the words
// the hotkey text accepts for them, and their display text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::hotkeys {

// Nine bits; the others are always zero.
using ModifierSet = std::uint32_t;

// Each bit with the macOS key code of its physical key.
namespace modifier {
inline constexpr ModifierSet kCmdLeft = 1;       // 0x37
inline constexpr ModifierSet kShiftLeft = 2;     // 0x38
inline constexpr ModifierSet kCtrlLeft = 4;      // 0x3B
inline constexpr ModifierSet kOptLeft = 8;       // 0x3A
inline constexpr ModifierSet kFn = 16;           // 0x3F
inline constexpr ModifierSet kCmdRight = 32;     // 0x36
inline constexpr ModifierSet kShiftRight = 64;   // 0x3C
inline constexpr ModifierSet kCtrlRight = 128;   // 0x3E
inline constexpr ModifierSet kOptRight = 256;    // 0x3D
// A word that names no side sets both bits of its pair, which matches either side.
inline constexpr ModifierSet kCommand = kCmdLeft | kCmdRight;
inline constexpr ModifierSet kShift = kShiftLeft | kShiftRight;
inline constexpr ModifierSet kControl = kCtrlLeft | kCtrlRight;
inline constexpr ModifierSet kOption = kOptLeft | kOptRight;
}  // namespace modifier

// The bits a modifier word sets ("shift" 66, "lcmd" 1, "fn" 16, ...); the word
// must already be lower-cased and is matched whole.
std::optional<ModifierSet> modifier_word_bits(std::string_view lower_word);

// Control, Option, Shift, Command, Fn in that order, joined with "+": a pair
// with both bits gives "Ctrl", "Opt", "Shift" or "Cmd", one bit its sided name
// ("CtrlLeft", "OptRight", ...). The empty set gives the empty text.
std::string modifiers_display(ModifierSet modifiers);

}  // namespace talvero::hotkeys
