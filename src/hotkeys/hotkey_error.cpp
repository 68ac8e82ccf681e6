/*
 * Builds hotkey errors through small factories that fix the kind and store only the variable part
 * as detail. The fixed wording is added in hotkey_error_display, so a detail should not repeat it.
 */
#include "hotkeys/hotkey_error.h"

#include <utility>

namespace talvero::hotkeys {

HotkeyError accessibility_not_granted() { return {HotkeyErrorKind::AccessibilityNotGranted, {}}; }

HotkeyError event_tap_failed(std::string detail) { return {HotkeyErrorKind::EventTapFailed, std::move(detail)}; }

HotkeyError hotkey_not_found(HotkeyId id) { return {HotkeyErrorKind::HotkeyNotFound, hotkey_id_debug(id)}; }

// Describes the hotkey that is already there, not the rejected one: K alone under id 3 gives "K
// (id: HotkeyId(3))".
HotkeyError already_registered(const Hotkey& existing, HotkeyId existing_id) {
  return {HotkeyErrorKind::AlreadyRegistered,
          hotkey_display(existing) + " (id: " + hotkey_id_debug(existing_id) + ")"};
}

HotkeyError empty_hotkey() { return {HotkeyErrorKind::Empty, {}}; }

HotkeyError invalid_hotkey_format(std::string detail) {
  return {HotkeyErrorKind::InvalidFormat, std::move(detail)};
}

HotkeyError unknown_key(std::string piece) { return {HotkeyErrorKind::UnknownKey, std::move(piece)}; }

std::string hotkey_error_display(const HotkeyError& error) {
  // Without a default case, compilers that check enum switches can point out a newly added kind.
  switch (error.kind) {
    case HotkeyErrorKind::AccessibilityNotGranted:
      return "Accessibility permission not granted. Please enable it in System Settings > Privacy & Security > "
             "Accessibility";
    case HotkeyErrorKind::EventTapFailed:
      return "Failed to create event tap: " + error.detail;
    case HotkeyErrorKind::HotkeyNotFound:
      return "Hotkey with id " + error.detail + " not found";
    case HotkeyErrorKind::AlreadyRegistered:
      return "Hotkey already registered: " + error.detail;
    case HotkeyErrorKind::Empty:
      return "Hotkey cannot be empty (must have at least a key or modifiers)";
    case HotkeyErrorKind::InvalidFormat:
      return "Invalid hotkey format: " + error.detail;
    case HotkeyErrorKind::UnknownKey:
      return "Unknown key: " + error.detail;
  }
  // Reached only when kind holds a value outside the enumeration.
  return {};
}

}  // namespace talvero::hotkeys
