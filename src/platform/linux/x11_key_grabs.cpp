#include "platform/linux/x11_key_grabs.h"

#include <X11/extensions/XTest.h>

#include <array>
#include <utility>

#include "platform/linux/evdev_key_codes.h"

namespace talvero::platform::linux_x11 {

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
    // Control stands for either Control key, and the other side of a
    // one-sided modifier counts too: only then may a grabbed press not be the
    // combination, and only then does it freeze the keyboard until decided.
    // (A frozen keyboard waits on this process: stopped, it stops the session's keys.)
    const bool decided = (modifiers & ControlMask) != 0 || key.one_side;

    // A grab names its modifiers exactly, so the lock states get grabs of their own.
    for (unsigned locks : {0u, static_cast<unsigned>(LockMask), masks_.num_lock, LockMask | masks_.num_lock}) {
      Grab grab{static_cast<int>(*evdev + kXKeycodeOffset), modifiers | locks, decided};
      XGrabKey(display_.get(), grab.keycode, grab.modifiers, root, True, GrabModeAsync,
               decided ? GrabModeSync : GrabModeAsync);
      grabs_.push_back(grab);
    }
  }
  XSync(display_.get(), False);
  errors_.take();
}

void X11KeyGrabs::release_presses(const std::function<bool(unsigned keycode, Time time)>& keep,
                                  const std::function<void(unsigned keycode)>& held,
                                  const std::function<void(unsigned keycode)>& released) {
  while (XPending(display_.get()) > 0) {
    XEvent event;
    XNextEvent(display_.get(), &event);
    const unsigned keycode = event.xkey.keycode;
    if (event.type == KeyRelease) released(keycode);
    // Releases, and presses while a kept grab is active, freeze nothing.
    if (event.type != KeyPress) continue;
    // A keyboard frozen by the press is replayed to the focused window unless
    // kept. An exception from `keep` ends the tap's thread and so the
    // process; the server lets the keyboard go with the connection.
    const bool kept = keep(keycode, event.xkey.time) || always_kept(keycode);
    XAllowEvents(display_.get(), kept ? AsyncKeyboard : ReplayKeyboard, event.xkey.time);
    XFlush(display_.get());
    if (kept) held(keycode);
  }
  // Errors of this connection (none expected) must not end the process.
  errors_.take();
}

bool X11KeyGrabs::always_kept(unsigned keycode) const {
  bool grabbed = false;
  for (const auto& grab : grabs_) {
    if (static_cast<unsigned>(grab.keycode) != keycode) continue;
    if (grab.synchronous) return false;
    grabbed = true;
  }
  return grabbed;
}

X11KeyGrabs::PostOutcome X11KeyGrabs::post_over_grab(const std::vector<PostedKey>& keys) {
  Display* display = display_.get();
  errors_.take();
  // The server repeats the last key pressed: the held key's next repeat,
  // between the two grabs, would type it into the window. A click of the
  // chord's own key, still under the grab (it reaches us alone), makes that
  // key the last one pressed and ends the repeat.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i].press && !keys[i + 1].press && keys[i].keycode == keys[i + 1].keycode) {
      XTestFakeKeyEvent(display, keys[i].keycode, True, CurrentTime);
      XTestFakeKeyEvent(display, keys[i].keycode, False, CurrentTime);
      break;
    }
  }
  XUngrabKeyboard(display, CurrentTime);
  for (const auto& key : keys) XTestFakeKeyEvent(display, key.keycode, key.press ? True : False, CurrentTime);
  // The posted keys are delivered before the keyboard is taken again.
  XSync(display, False);
  PostOutcome outcome;
  outcome.shielding =
      XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
      GrabSuccess;
  XSync(display, False);
  if (auto errors = errors_.take(); !errors.empty()) {
    outcome.error = "the X server refused a key event (X error " + std::to_string(errors.front().error_code) + ")";
  }
  return outcome;
}

void X11KeyGrabs::end_keyboard_grab() {
  XUngrabKeyboard(display_.get(), CurrentTime);
  XSync(display_.get(), False);
}

bool X11KeyGrabs::key_down(unsigned keycode) {
  std::array<char, 32> keys{};
  XQueryKeymap(display_.get(), keys.data());
  return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

void X11KeyGrabs::ungrab_all() {
  Window root = DefaultRootWindow(display_.get());
  for (const auto& grab : grabs_) XUngrabKey(display_.get(), grab.keycode, grab.modifiers, root);
  grabs_.clear();
}

}  // namespace talvero::platform::linux_x11
