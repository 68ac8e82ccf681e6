#pragma once
// The combinations kept from the focused window, grabbed on a connection of
// their own (on the listening connection, the grabbed key's raw release is
// lost while another window has the focus). A grab names its modifiers
// without their side, and the server reports Control while Right Control
// (our Fn) is down, so a grab may take more than the combination it stands
// for. The grabs are therefore synchronous: each grabbed press freezes the
// keyboard until the owner decides, from the keys actually held, whether it
// is kept (the grab stays active until the key is released, so its repeats
// and its release are kept too) or replayed to the focused window.

// Before Xlib, whose Status macro clashes with util::Status.
#include "platform/key_source.h"

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace talvero::platform::linux_x11 {

class X11KeyGrabs {
 public:
  explicit X11KeyGrabs(DisplayPtr display);
  ~X11KeyGrabs();
  X11KeyGrabs(const X11KeyGrabs&) = delete;
  X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

  int connection_fd() const { return ConnectionNumber(display_.get()); }
  bool has_pending() const { return XPending(display_.get()) > 0; }

  // Replaces the grabs. A combination another client holds is refused
  // (BadAccess): it stays reported by the raw events, only not kept.
  void set(const std::vector<SwallowedKey>& keys);

  // Reads the connection's events. A press that froze the keyboard is kept
  // when `keep` (X keycode, server time) answers true, else replayed; the
  // keyboard is let go before this returns, also when `keep` throws.
  void release_presses(const std::function<bool(unsigned keycode, Time time)>& keep);

 private:
  struct Grab {
    int keycode;
    unsigned modifiers;
  };
  struct Masks {
    unsigned option = Mod1Mask;
    unsigned command = Mod4Mask;
    unsigned num_lock = Mod2Mask;
  };
  static Masks read_masks(Display* display);
  void ungrab_all();

  DisplayPtr display_;
  XErrorCapture errors_;
  Masks masks_;
  std::vector<Grab> grabs_;
};

}  // namespace talvero::platform::linux_x11
