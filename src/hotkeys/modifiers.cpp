/*
 * Translates between modifier words and bit sets with two fixed tables: one lists the accepted
 * words for lookup, the other the names and their order for display. A word without a side carries
 * both bits of its pair, and display folds such a pair back into one name. Both directions work on
 * constants alone and keep no state.
 */
#include "hotkeys/modifiers.h"

#include <array>

namespace talvero::hotkeys {

namespace {

// The size 14 is that of the longest lists, the sided Command ones; a longer list needs a larger
// array or it won't compile.
struct ModifierWords {
  ModifierSet bits;
  // Unused slots are empty.
  std::array<std::string_view, 14> words;
};

constexpr std::array<ModifierWords, 13> kModifierWords = {{
    {modifier::kFn, {"fn", "function"}},
    {modifier::kCommand, {"cmd", "win", "meta", "super", "command", "windows"}},
    {modifier::kCmdLeft,
     {"lcmd", "cmdleft", "winleft", "cmd_left", "lcommand", "win_left", "metaleft", "superleft", "meta_left",
      "super_left", "commandleft", "windowsleft", "command_left", "windows_left"}},
    {modifier::kCmdRight,
     {"rcmd", "cmdright", "rcommand", "winright", "cmd_right", "win_right", "metaright", "superright",
      "meta_right", "super_right", "commandright", "windowsright", "command_right", "windows_right"}},
    {modifier::kShift, {"shift"}},
    {modifier::kShiftLeft, {"lshift", "shiftleft", "shift_left"}},
    {modifier::kShiftRight, {"rshift", "shiftright", "shift_right"}},
    {modifier::kControl, {"ctrl", "control"}},
    {modifier::kCtrlLeft, {"lctrl", "ctrlleft", "lcontrol", "ctrl_left", "controlleft", "control_left"}},
    {modifier::kCtrlRight, {"rctrl", "rcontrol", "ctrlright", "ctrl_right", "controlright", "control_right"}},
    {modifier::kOption, {"opt", "alt", "option"}},
    {modifier::kOptLeft,
     {"lopt", "lalt", "optleft", "loption", "altleft", "opt_left", "alt_left", "optionleft", "option_left"}},
    {modifier::kOptRight,
     {"ropt", "ralt", "altgr", "roption", "optright", "altright", "opt_right", "alt_right", "optionright",
      "option_right"}},
}};

struct PairNames {
  ModifierSet left;
  ModifierSet right;
  std::string_view both;
  std::string_view left_only;
  std::string_view right_only;
};

// Row order is output order. Every name here, lower-cased, is also a word in kModifierWords with
// the same bits, so displayed text can be looked up again; keep the two tables in step.
constexpr std::array<PairNames, 4> kDisplayOrder = {{
    {modifier::kCtrlLeft, modifier::kCtrlRight, "Ctrl", "CtrlLeft", "CtrlRight"},
    {modifier::kOptLeft, modifier::kOptRight, "Opt", "OptLeft", "OptRight"},
    {modifier::kShiftLeft, modifier::kShiftRight, "Shift", "ShiftLeft", "ShiftRight"},
    {modifier::kCmdLeft, modifier::kCmdRight, "Cmd", "CmdLeft", "CmdRight"},
}};

void append_part(std::string& text, std::string_view part) {
  if (!text.empty()) text += '+';
  text += part;
}

}  // namespace

std::optional<ModifierSet> modifier_word_bits(std::string_view lower_word) {
  // Unused slots compare equal to an empty word, so without this check an empty word would match
  // the first row and return the Fn bit.
  if (lower_word.empty()) return std::nullopt;
  for (const ModifierWords& entry : kModifierWords) {
    for (std::string_view word : entry.words) {
      if (word == lower_word) return entry.bits;
    }
  }
  return std::nullopt;
}

// Fn has no sides, so it is handled after the pairs. For example, 86 (4 + 66 + 16) has only the
// left Control bit, both Shift bits and Fn, and gives "CtrlLeft+Shift+Fn".
std::string modifiers_display(ModifierSet modifiers) {
  std::string text;
  for (const PairNames& pair : kDisplayOrder) {
    bool left = (modifiers & pair.left) != 0;
    bool right = (modifiers & pair.right) != 0;
    if (left && right) {
      append_part(text, pair.both);
    } else if (left) {
      append_part(text, pair.left_only);
    } else if (right) {
      append_part(text, pair.right_only);
    }
  }
  if ((modifiers & modifier::kFn) != 0) append_part(text, "Fn");
  return text;
}

}  // namespace talvero::hotkeys
