#pragma once
// Posted key events through the X server's XTEST extension. Each instance
// opens a connection of its own (XCB), so the posting thread never shares
// the GUI toolkit's connection, and each request's error comes back to it.

#include "platform/key_sender.h"

namespace talvero::platform::linux_xcb {

class XcbKeySender final : public KeySender {
 public:
  // Fails with kNoInputPermissionText when no X display can be reached or the
  // server lacks XTEST. Before it answers, it waits up to 500 ms for held
  // Shift, Alt/Meta, Super, Hyper and ISO_Level3/5 keys to be released, then
  // goes on anyway: posted keys combine with the physical keyboard state, so
  // a held Shift would turn Control+V into another shortcut.
  util::Result<std::unique_ptr<KeyEvents>> open() override;
};

}  // namespace talvero::platform::linux_xcb
