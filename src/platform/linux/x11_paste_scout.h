#pragma once
// The paste scout on X11: each watch opens an Xlib connection of its own,
// reads the CLIPBOARD and PRIMARY texts from their owners there (UTF8_STRING,
// else STRING; large texts in increments), and learns of changes from events
// alone: XFixes reports every new selection owner, and the window that had
// the keyboard focus reports losing it (or, while the focus follows the
// pointer, the window under the pointer reports the pointer leaving).

#include "platform/paste_scout.h"

namespace talvero::platform::linux_x11 {

class X11PasteScout final : public PasteScout {
 public:
  // None when no display answers or it lacks XFixes.
  std::unique_ptr<PasteWatch> watch() override;
};

}  // namespace talvero::platform::linux_x11
