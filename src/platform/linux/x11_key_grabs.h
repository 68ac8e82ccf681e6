#pragma once
// The combinations kept from the focused window, grabbed on a connection of
// their own (on the listening connection, the grabbed key's raw release is
// lost while another window has the focus). A grab names its modifiers
// without their side, and the server reports Control while Right Control
// (our Fn) is down, so a grab may take more than the combination it stands
// for. Such grabs are synchronous: each grabbed press freezes the keyboard
// until the owner decides, from the keys actually held, whether it is kept
// (the grab stays active until the key is released, so its repeats and its
// release are kept too) or replayed to the focused window. A grab that can
// only take its own combination is asynchronous and always kept: it never
// freezes the keyboard.

// Before Xlib, whose Status macro clashes with util::Status.
#include "platform/key_source.h"

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/held_grab.h"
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
  // keyboard is let go before this returns (an exception from `keep` ends
  // the tap's thread, and with it the process and its grabs). A press of an asynchronous
  // grab is kept whatever `keep` answers. `held` hears of each kept press:
  // the grab holds the whole keyboard until that key's release, which
  // `released` hears of with every other release that reached this connection.
  void release_presses(const std::function<bool(unsigned keycode, Time time)>& keep,
                       const std::function<void(unsigned keycode)>& held,
                       const std::function<void(unsigned keycode)>& released);

  struct PostOutcome {
    std::optional<std::string> error;  // the server refused some keys
    bool shielding = false;            // this connection holds the whole keyboard again
  };
  // In one go: stops the held key's automatic repeat, ends the grab of the
  // whole keyboard that a kept press holds, posts `keys` (XTest) to the
  // focused window and takes the keyboard again, so that nothing more of the
  // held key reaches that window.
  PostOutcome post_over_grab(const std::vector<PostedKey>& keys);
  // Ends a hold of the whole keyboard by this connection.
  void end_keyboard_grab();
  bool key_down(unsigned keycode);

 private:
  struct Grab {
    int keycode;
    unsigned modifiers;
    bool synchronous;
  };
  // Every grab of the key is asynchronous (so its press is always kept).
  bool always_kept(unsigned keycode) const;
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
