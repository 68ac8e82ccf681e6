#pragma once
// The session's keyboard and mouse activity as macOS-model events, from a
// tap that a thread opens and then owns: key down and up with the macOS key
// code, flags-changed for the modifier keys, mouse button down and up, and
// the modifier flags in force at each event. A tap can also keep key
// combinations from the focused application.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "util/result.h"

namespace talvero::platform {

// Device-independent modifier flags of an event.
inline constexpr std::uint64_t kFlagCapsLock = 0x10000;
inline constexpr std::uint64_t kFlagShift = 0x20000;
inline constexpr std::uint64_t kFlagControl = 0x40000;
inline constexpr std::uint64_t kFlagOption = 0x80000;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
inline constexpr std::uint64_t kFlagFn = 0x800000;

// A key that has no place among the macOS key codes (above every named code).
inline constexpr std::uint16_t kUnplacedKeyCode = 0xFFFF;

enum class KeyEventKind {
  KeyDown,
  KeyUp,
  // A modifier key (or Caps Lock) went down or up; `key_code` says which.
  FlagsChanged,
  LeftMouseDown,
  LeftMouseUp,
  RightMouseDown,
  RightMouseUp,
  // Buttons other than left and right; `button` numbers them (2 middle,
  // 3 and 4 the side buttons).
  OtherMouseDown,
  OtherMouseUp,
  // The tap missed events; `flags` are the session's flags now.
  TapDisabled,
};

struct KeyEvent {
  KeyEventKind kind = KeyEventKind::KeyDown;
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
  int button = 0;
  // An automatic repeat of a held key.
  bool repeat = false;

  bool operator==(const KeyEvent&) const = default;
};

// A key with the modifiers (Shift, Control, Option, Command and Fn flags)
// that must come with it for the combination to be kept from the application.
struct SwallowedKey {
  std::uint64_t flags = 0;
  std::uint16_t key_code = 0;
  // A modifier of the combination is named by one side only, so the same
  // flags with the other side's key held are not this combination.
  bool one_side = false;

  bool operator==(const SwallowedKey&) const = default;
};

// Answers whether the event is to be kept from the application.
using KeyEventHandler = std::function<bool(const KeyEvent&)>;

// A `run_slice` wait that ends only with events or a wake-up.
inline constexpr std::chrono::milliseconds kUntilWoken{-1};

// Ends a tap's current or next wait at once; callable from any thread, also
// after the tap is gone.
using TapWaker = std::function<void()>;

// Owned by the thread that opened it; every call comes from that thread.
class KeyTap {
 public:
  virtual ~KeyTap() = default;
  // Waits at most `slice` (`kUntilWoken`: with no time limit) for events and
  // hands the ones that arrived to `handler` in order; returns early once
  // some were handled or the tap's waker was called.
  virtual void run_slice(std::chrono::milliseconds slice, const KeyEventHandler& handler) = 0;
  virtual TapWaker waker() = 0;
  // The combinations to keep from the application from now on. A tap that
  // decides per event from the handler's answer may ignore this; one that
  // cannot keep a combination (another client holds it) still reports its
  // events.
  virtual void set_swallowed(std::vector<SwallowedKey> keys) = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A tap owned by the calling thread; fails with a readable text.
  virtual util::Result<std::unique_ptr<KeyTap>> open_tap() = 0;
  // While paused, no tap of this source keeps anything from the focused
  // application (a grabbing tap lets go of its grabs) and every event is
  // still reported; resumed, each tap keeps its combinations again. Callable
  // from any thread; open taps take it up at once.
  virtual void pause_keeping(bool paused) = 0;
};

}  // namespace talvero::platform
