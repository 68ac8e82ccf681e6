#include "hotkeys/tap_callback.h"

#include <array>
#include <utility>

namespace talvero::hotkeys {

namespace {

using platform::KeyEventKind;

// The modifier bit of a modifier key's macOS key code; 0 for other codes.
ModifierSet modifier_of_code(std::uint16_t code) {
  using namespace modifier;
  switch (code) {
    case 0x36: return kCmdRight;
    case 0x37: return kCmdLeft;
    case 0x38: return kShiftLeft;
    case 0x3A: return kOptLeft;
    case 0x3B: return kCtrlLeft;
    case 0x3C: return kShiftRight;
    case 0x3D: return kOptRight;
    case 0x3E: return kCtrlRight;
    case 0x3F: return kFn;
    default: return 0;
  }
}

struct FlagPair {
  std::uint64_t flag;
  ModifierSet left;
  ModifierSet right;
};

constexpr std::array<FlagPair, 4> kFlagPairs{{
    {platform::kFlagControl, modifier::kCtrlLeft, modifier::kCtrlRight},
    {platform::kFlagShift, modifier::kShiftLeft, modifier::kShiftRight},
    {platform::kFlagCommand, modifier::kCmdLeft, modifier::kCmdRight},
    {platform::kFlagOption, modifier::kOptLeft, modifier::kOptRight},
}};

}  // namespace

ModifierSet TapCallback::effective(std::uint64_t flags) const {
  ModifierSet set = held_ & ~modifier::kFn;
  if (flags & platform::kFlagFn) set |= modifier::kFn;
  return set;
}

void TapCallback::sync_from_flags(std::uint64_t flags) {
  for (const auto& pair : kFlagPairs) {
    if (!(flags & pair.flag)) {
      held_ &= ~(pair.left | pair.right);
    } else if (!(held_ & (pair.left | pair.right))) {
      held_ |= pair.left;
    }
  }
}

TapDecision TapCallback::flags_changed(const platform::KeyEvent& event) {
  if (ModifierSet bit = modifier_of_code(event.key_code)) {
    held_ ^= bit;
    const bool pressed = (held_ & bit) != 0;
    const ModifierSet set = effective(event.flags);
    // A release is never kept back, so the application never sees a key stuck down.
    const bool swallow = pressed && blocked_->is_blocked(set, std::nullopt);
    return {RawKeyEvent{set, std::nullopt, pressed}, swallow};
  }
  // Caps Lock counts as pressed while its lock is on.
  if (auto key = keycode_to_key(event.key_code)) {
    const ModifierSet set = effective(event.flags);
    return {RawKeyEvent{set, key, (event.flags & platform::kFlagCapsLock) != 0}, blocked_->is_blocked(set, key)};
  }
  return {};
}

TapDecision TapCallback::on_event(const platform::KeyEvent& event) {
  if (event.kind == KeyEventKind::FlagsChanged) return flags_changed(event);
  sync_from_flags(event.flags);
  const ModifierSet set = effective(event.flags);
  switch (event.kind) {
    case KeyEventKind::LeftMouseDown:
    case KeyEventKind::LeftMouseUp:
    case KeyEventKind::RightMouseDown:
    case KeyEventKind::RightMouseUp: {
      // Plain clicks are of no hotkey's concern; clicks are never kept back.
      if (set == 0) return {};
      const bool left = event.kind == KeyEventKind::LeftMouseDown || event.kind == KeyEventKind::LeftMouseUp;
      const bool pressed = event.kind == KeyEventKind::LeftMouseDown || event.kind == KeyEventKind::RightMouseDown;
      return {RawKeyEvent{set, left ? Key::MouseLeft : Key::MouseRight, pressed}, false};
    }
    case KeyEventKind::OtherMouseDown:
    case KeyEventKind::OtherMouseUp: {
      if (event.button < 2 || event.button > 4) return {};
      auto key = mouse_button_to_key(static_cast<std::uint32_t>(event.button));
      if (!key) return {};
      return {RawKeyEvent{set, key, event.kind == KeyEventKind::OtherMouseDown}, false};
    }
    case KeyEventKind::KeyDown:
    case KeyEventKind::KeyUp: {
      auto key = keycode_to_key(event.key_code);
      // Fn with an unnamed key is the system's own (Fn+arrow and the like).
      if ((event.flags & platform::kFlagFn) && !key) return {};
      // The key up of a kept-back press is kept back too.
      return {RawKeyEvent{set, key, event.kind == KeyEventKind::KeyDown}, blocked_->is_blocked(set, key)};
    }
    case KeyEventKind::TapDisabled:
    case KeyEventKind::FlagsChanged:
      return {};
  }
  return {};
}

}  // namespace talvero::hotkeys
