/*
 * Keeps the set of held keys and a Caps Lock state, and derives each event's flags from them. Key
 * changes, including the releases made up for lost ones, go through `key`, which updates the set
 * before it reads the flags; `button` only reads them.
 */
#include "platform/linux/raw_key_translator.h"

#include "platform/linux/evdev_key_codes.h"

namespace talvero::platform::linux_x11 {

namespace {

bool is_modifier(unsigned code) {
  switch (code) {
    case kEvdevLeftCtrl:
    case kEvdevRightCtrl:
    case kEvdevLeftShift:
    case kEvdevRightShift:
    case kEvdevLeftAlt:
    case kEvdevRightAlt:
    case kEvdevLeftMeta:
    case kEvdevRightMeta:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Either Shift, Alt or Meta key is enough, so releasing one of a pair while the other is down
// keeps the flag.
std::uint64_t RawKeyTranslator::flags() const {
  std::uint64_t flags = 0;
  if (held(kEvdevLeftShift) || held(kEvdevRightShift)) flags |= kFlagShift;
  if (held(kEvdevLeftCtrl)) flags |= kFlagControl;
  if (held(kEvdevLeftAlt) || held(kEvdevRightAlt)) flags |= kFlagOption;
  if (held(kEvdevLeftMeta) || held(kEvdevRightMeta)) flags |= kFlagCommand;
  if (held(kEvdevRightCtrl)) flags |= kFlagFn;
  if (caps_lock_on_) flags |= kFlagCapsLock;
  return flags;
}

std::optional<KeyEvent> RawKeyTranslator::key(unsigned evdev_code, bool pressed, bool repeat) {
  // Read before the update, since telling a change from a repeat needs the earlier state. Codes
  // beyond the bitset are not tracked and count as not held.
  const bool was_held = held(evdev_code);
  if (evdev_code < held_.size()) held_.set(evdev_code, pressed);
  const std::uint16_t mac_code = evdev_to_mac(evdev_code);

  if (is_modifier(evdev_code)) {
    // Flags-changed toggles the key's bit downstream, so only real changes count.
    if (pressed == was_held) return std::nullopt;
    return KeyEvent{KeyEventKind::FlagsChanged, mac_code, flags(), 0, false};
  }
  if (evdev_code == kEvdevCapsLock) {
    // Each press turns the lock over; the release changes nothing.
    if (!pressed || was_held) return std::nullopt;
    // Turned over before `flags()` is read, so the event carries the new state.
    caps_lock_on_ = !caps_lock_on_;
    return KeyEvent{KeyEventKind::FlagsChanged, mac_code, flags(), 0, false};
  }
  // A press of a key already held counts as a repeat even without the server's mark.
  return KeyEvent{pressed ? KeyEventKind::KeyDown : KeyEventKind::KeyUp, mac_code, flags(), 0,
                  pressed && (repeat || was_held)};
}

std::vector<KeyEvent> RawKeyTranslator::release_lost(const std::function<bool(unsigned evdev_code)>& released) {
  std::vector<KeyEvent> events;
  for (unsigned code = 0; code < held_.size(); ++code) {
    // `key` clears the bit as it goes. A lost Caps Lock release clears it too but adds no event.
    if (!held_.test(code) || !released(code)) continue;
    if (auto event = key(code, false, false)) events.push_back(*event);
  }
  return events;
}

std::optional<KeyEvent> RawKeyTranslator::release_lost_before_press(unsigned evdev_code, bool repeat) {
  // A true repeat is left alone, or a held modifier would seem released.
  if (repeat || !is_modifier(evdev_code) || !held(evdev_code)) return std::nullopt;
  return key(evdev_code, false, false);
}

std::optional<KeyEvent> RawKeyTranslator::button(unsigned x_button, bool pressed) const {
  KeyEvent event;
  event.flags = flags();
  switch (x_button) {
    case 1:
      event.kind = pressed ? KeyEventKind::LeftMouseDown : KeyEventKind::LeftMouseUp;
      return event;
    case 3:
      event.kind = pressed ? KeyEventKind::RightMouseDown : KeyEventKind::RightMouseUp;
      return event;
    case 2:
    case 8:
    case 9:
      event.kind = pressed ? KeyEventKind::OtherMouseDown : KeyEventKind::OtherMouseUp;
      // Middle stays 2 and the side buttons follow it: 8 becomes 3 and 9 becomes 4.
      event.button = x_button == 2 ? 2 : static_cast<int>(x_button) - 5;
      return event;
    default:
      return std::nullopt;
  }
}

}  // namespace talvero::platform::linux_x11
