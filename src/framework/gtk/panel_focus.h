#pragma once
// Moving the keyboard focus to and from a panel on X11. A panel is an
// override-redirect window that the window manager never focuses, so it
// takes the focus itself when clicked and hands it back the same way.
// Main thread only; on a display that is not X11 nothing happens.

#include <gtk/gtk.h>

namespace talvero::framework::gtk {

class PanelFocus {
 public:
  // Gives the focus to `window`, noting the window that had it; `time` is the
  // click's server time, so that a later focus change is not undone.
  void take(GdkWindow* window, guint32 time);
  // Back to the noted window, when `window` still has the focus.
  void give_back(GdkWindow* window);

 private:
  unsigned long previous_ = 0;  // the X window that had the focus; 0: none noted
};

}  // namespace talvero::framework::gtk
