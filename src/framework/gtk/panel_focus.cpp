#include "framework/gtk/panel_focus.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

namespace talvero::framework::gtk {

namespace {

Display* x_display_of(GdkWindow* window) {
  if (!window || !GDK_IS_X11_DISPLAY(gdk_window_get_display(window))) return nullptr;
  return GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
}

Window focused_window(Display* display) {
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display, &focus, &revert_to);
  return focus;
}

}  // namespace

void PanelFocus::take(GdkWindow* window, guint32 time) {
  Display* display = x_display_of(window);
  if (!display) return;
  const Window own = GDK_WINDOW_XID(window);
  const Window focus = focused_window(display);
  if (focus == own) return;
  previous_ = focus == PointerRoot ? None : focus;
  // A window may vanish at any time: its errors are trapped, never fatal.
  gdk_x11_display_error_trap_push(gdk_window_get_display(window));
  XSetInputFocus(display, own, RevertToPointerRoot, time);
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
}

void PanelFocus::give_back(GdkWindow* window) {
  Display* display = x_display_of(window);
  if (!display) return;
  if (focused_window(display) != GDK_WINDOW_XID(window)) {
    previous_ = None;
    return;
  }
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdk_display);
  XSetInputFocus(display, previous_ != None ? previous_ : PointerRoot, RevertToPointerRoot, CurrentTime);
  // The pop waits for the server's answer, so keys posted next on another
  // connection reach the window that now has the focus.
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // The noted window is gone: the focus follows the pointer.
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
  }
  previous_ = None;
}

}  // namespace talvero::framework::gtk
