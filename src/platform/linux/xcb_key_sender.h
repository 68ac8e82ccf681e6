#pragma once
// Posted key events through the X server's XTEST extension, on one XCB
// connection of the sender's own (never the GUI toolkit's), kept for the
// life of the sender and opened again when the server has dropped it. One
// thread at a time uses it: an opened instance holds it until it is
// destroyed. Each request's error comes back to this connection.

#include <memory>

#include "platform/key_sender.h"
#include "platform/linux/held_grab.h"

namespace talvero::platform::linux_xcb {

class XcbKeySender final : public KeySender {
 public:
  // `held`: the key tap's, whose kept press may hold the keyboard.
  explicit XcbKeySender(std::shared_ptr<linux_x11::HeldGrab> held = nullptr);
  ~XcbKeySender() override;
  XcbKeySender(const XcbKeySender&) = delete;
  XcbKeySender& operator=(const XcbKeySender&) = delete;

  // From the WM_CLASS of the focused window (or of its nearest ancestor
  // that has one; `_NET_ACTIVE_WINDOW` when the focus follows the pointer).
  PasteStyle focused_style() override;
  // Fails with kNoInputPermissionText when no X display can be reached or the
  // server lacks XTEST. A key of the shortcut still held keeps the tap's
  // grab active, and posted keys would go to that grab: it waits for that
  // key's release first, up to 500 ms; a chord posted while it is still
  // down is posted by the tap (HeldGrab).
  // Posted keys combine with the keys the user holds: a chord lifts the held
  // modifiers that would change it (Shift, Alt/Meta, Super, Hyper,
  // ISO_Level3/5, and Control where the chord has none) and presses them
  // back after it, and leaves alone a held modifier that it uses itself, so
  // the window gets exactly the chord and the user's keys are still held
  // afterwards as far as it can tell.
  util::Result<std::unique_ptr<KeyEvents>> open() override;

  struct Link;

 private:
  std::shared_ptr<Link> link_;
};

}  // namespace talvero::platform::linux_xcb
