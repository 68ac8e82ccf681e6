#include "platform/linux/x11_key_grabs.h"

#include <utility>

#include "platform/linux/evdev_key_codes.h"

namespace talvero::platform::linux_x11 {

namespace {

// A keyboard frozen by a grabbed press: replayed to the focused window unless
// kept, so no path (a throwing decision included) leaves it frozen.
class FrozenKeyboard {
 public:
  FrozenKeyboard(Display* display, Time time) : display_(display), time_(time) {}
  ~FrozenKeyboard() { let_go(false); }
  FrozenKeyboard(const FrozenKeyboard&) = delete;
  FrozenKeyboard& operator=(const FrozenKeyboard&) = delete;

  void let_go(bool keep) {
    if (done_) return;
    done_ = true;
    XAllowEvents(display_, keep ? AsyncKeyboard : ReplayKeyboard, time_);
    XFlush(display_);
  }

 private:
  Display* display_;
  Time time_;
  bool done_ = false;
};

}  // namespace

X11KeyGrabs::X11KeyGrabs(DisplayPtr display)
    : display_(std::move(display)), errors_(display_.get()), masks_(read_masks(display_.get())) {}

X11KeyGrabs::~X11KeyGrabs() {
  ungrab_all();
  XSync(display_.get(), False);
}

X11KeyGrabs::Masks X11KeyGrabs::read_masks(Display* display) {
  Masks masks;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return masks;
  auto mask_of = [map](unsigned evdev_code, unsigned fallback) {
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        if (map->modifiermap[modifier * map->max_keypermod + i] == evdev_code + kXKeycodeOffset)
          return 1u << modifier;
      }
    }
    return fallback;
  };
  masks.option = mask_of(kEvdevLeftAlt, masks.option);
  masks.command = mask_of(kEvdevLeftMeta, masks.command);
  masks.num_lock = mask_of(kEvdevNumLock, masks.num_lock);
  XFreeModifiermap(map);
  return masks;
}

void X11KeyGrabs::set(const std::vector<SwallowedKey>& keys) {
  ungrab_all();
  Window root = DefaultRootWindow(display_.get());
  for (const auto& key : keys) {
    auto evdev = mac_to_evdev(key.key_code);
    if (!evdev) continue;
    unsigned modifiers = 0;
    if (key.flags & kFlagShift) modifiers |= ShiftMask;
    // Right Control plays Fn, and the server counts it as Control.
    if (key.flags & (kFlagControl | kFlagFn)) modifiers |= ControlMask;
    if (key.flags & kFlagOption) modifiers |= masks_.option;
    if (key.flags & kFlagCommand) modifiers |= masks_.command;
    // A grab names its modifiers exactly, so the lock states get grabs of their own.
    for (unsigned locks : {0u, static_cast<unsigned>(LockMask), masks_.num_lock, LockMask | masks_.num_lock}) {
      Grab grab{static_cast<int>(*evdev + kXKeycodeOffset), modifiers | locks};
      XGrabKey(display_.get(), grab.keycode, grab.modifiers, root, True, GrabModeAsync, GrabModeSync);
      grabs_.push_back(grab);
    }
  }
  XSync(display_.get(), False);
  errors_.take();
}

void X11KeyGrabs::release_presses(const std::function<bool(unsigned keycode, Time time)>& keep) {
  while (XPending(display_.get()) > 0) {
    XEvent event;
    XNextEvent(display_.get(), &event);
    // Releases, and presses while a kept grab is active, freeze nothing.
    if (event.type != KeyPress) continue;
    FrozenKeyboard frozen(display_.get(), event.xkey.time);
    frozen.let_go(keep(event.xkey.keycode, event.xkey.time));
  }
  // Errors of this connection (none expected) must not end the process.
  errors_.take();
}

void X11KeyGrabs::ungrab_all() {
  Window root = DefaultRootWindow(display_.get());
  for (const auto& grab : grabs_) XUngrabKey(display_.get(), grab.keycode, grab.modifiers, root);
  grabs_.clear();
}

}  // namespace talvero::platform::linux_x11
