// A window of another process for the key tap tests: it takes the keyboard
// focus and reports on standard output, one line each:
//   "focus"          the window has the keyboard focus
//   "press <code>"   a key press reached it (the X keycode)
//   "release <code>" a key release reached it
// It ends when its standard input closes.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>

// A focus request refused while a window manager is still framing the window
// (BadMatch) must not end the helper; it asks again once the window shows.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

int main() {
  XSetErrorHandler(ignore_x_error);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XMapWindow(display, window);
  XFlush(display);
  bool shown = false;
  bool focused = false;
  for (;;) {
    if (XPending(display) == 0) {
      std::array<pollfd, 2> fds{{{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
      // Until the focus is ours, the request is repeated now and then: a
      // window manager still managing the window may have given the focus
      // elsewhere after our request.
      const int ready = poll(fds.data(), fds.size(), shown && !focused ? 100 : -1);
      if (fds[1].revents != 0) break;
      if (ready == 0) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
      }
      if (XPending(display) == 0) continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if ((event.type == MapNotify || event.type == Expose) && !focused) {
      // Without a window manager the window is viewable once mapped; with one,
      // once its frame shows (Expose).
      shown = true;
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
    } else if (event.type == FocusIn) {
      focused = true;
      std::puts("focus");
    } else if (event.type == KeyPress) {
      std::printf("press %u\n", event.xkey.keycode);
    } else if (event.type == KeyRelease) {
      std::printf("release %u\n", event.xkey.keycode);
    }
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
