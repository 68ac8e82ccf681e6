#pragma once
// The paste scout on X11: its watches use an Xlib connection of the
// scout's own (opened by the first, kept for the next, so a dictation's
// paste opens none), read the CLIPBOARD and PRIMARY texts from their
// owners there (in every text form an owner may offer, each answer read by
// the type it came in; large texts in increments), and learn of changes
// from events alone: XFixes reports every new selection owner, and the
// window that had the keyboard focus reports losing it (or, while the
// focus follows the pointer, the window under the pointer reports the
// pointer leaving).

#include <memory>

#include "platform/paste_scout.h"

namespace talvero::platform::linux_x11 {

class X11PasteScout final : public PasteScout {
 public:
  X11PasteScout();
  ~X11PasteScout() override;
  X11PasteScout(const X11PasteScout&) = delete;
  X11PasteScout& operator=(const X11PasteScout&) = delete;

  // None when no display answers or it lacks XFixes.
  std::unique_ptr<PasteWatch> watch() override;

  struct Pool;

 private:
  std::shared_ptr<Pool> pool_;
};

}  // namespace talvero::platform::linux_x11
