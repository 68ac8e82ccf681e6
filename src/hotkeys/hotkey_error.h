#pragma once
// The errors of the hotkey layer, from parsing a hotkey text to creating the
// key tap, and the texts they are written as.

#include <string>

#include "hotkeys/hotkey.h"
#include "util/expected.h"

namespace talvero::hotkeys {

// A C++ mutex is never poisoned, so the layer has no "poisoned lock" error.
enum class HotkeyErrorKind {
  AccessibilityNotGranted,
  EventTapFailed,     // detail: why the tap could not be made
  HotkeyNotFound,     // detail: the id as `hotkey_id_debug`
  AlreadyRegistered,  // detail: "{display} (id: HotkeyId(n))" of the existing hotkey
  Empty,
  InvalidFormat,      // detail: what is wrong
  UnknownKey,         // detail: the piece as written
};

struct HotkeyError {
  HotkeyErrorKind kind;
  std::string detail;

  bool operator==(const HotkeyError&) const = default;
};

template <class T>
using HotkeyResult = util::Expected<T, HotkeyError>;

HotkeyError accessibility_not_granted();
HotkeyError event_tap_failed(std::string detail);
HotkeyError hotkey_not_found(HotkeyId id);
HotkeyError already_registered(const Hotkey& existing, HotkeyId existing_id);
HotkeyError empty_hotkey();
HotkeyError invalid_hotkey_format(std::string detail);
HotkeyError unknown_key(std::string piece);

// The error's text, as the log lines write it.
std::string hotkey_error_display(const HotkeyError& error);

}  // namespace talvero::hotkeys
