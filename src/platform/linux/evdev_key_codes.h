#pragma once
// Linux evdev key codes (an X keycode less 8 on the evdev driver) placed on
// macOS key codes by position: the key in the same place on an Apple
// keyboard. Right Control sits where the hotkey code expects the Fn key.

#include <cstdint>
#include <optional>

namespace talvero::platform::linux_x11 {

inline constexpr unsigned kXKeycodeOffset = 8;

inline constexpr unsigned kEvdevLeftCtrl = 29;
inline constexpr unsigned kEvdevLeftShift = 42;
inline constexpr unsigned kEvdevRightShift = 54;
inline constexpr unsigned kEvdevLeftAlt = 56;
inline constexpr unsigned kEvdevCapsLock = 58;
inline constexpr unsigned kEvdevNumLock = 69;
inline constexpr unsigned kEvdevRightCtrl = 97;
inline constexpr unsigned kEvdevRightAlt = 100;
inline constexpr unsigned kEvdevLeftMeta = 125;
inline constexpr unsigned kEvdevRightMeta = 126;

// kUnplacedKeyCode for a key with no place.
std::uint16_t evdev_to_mac(unsigned evdev_code);

// The first evdev code placed on `mac_code`; none when no key is.
std::optional<unsigned> mac_to_evdev(std::uint16_t mac_code);

}  // namespace talvero::platform::linux_x11
