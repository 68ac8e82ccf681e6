// A window of one colour for the capture tests, in a process of its own:
//   colour_window RRGGBB X Y WIDTH HEIGHT
// It is placed by itself (override-redirect: no window manager needed),
// prints "mapped" once the server has mapped it, and ends when its standard
// input closes.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  const int screen = DefaultScreen(display);

  XColor colour{};
  const std::string spec = std::string("#") + argv[1];
  if (!XParseColor(display, DefaultColormap(display, screen), spec.c_str(), &colour) ||
      !XAllocColor(display, DefaultColormap(display, screen), &colour)) {
    return 4;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour.pixel;
  attributes.override_redirect = True;
  attributes.event_mask = StructureNotifyMask | ExposureMask;
  Window window = XCreateWindow(display, RootWindow(display, screen), std::atoi(argv[2]), std::atoi(argv[3]),
                                static_cast<unsigned>(std::atoi(argv[4])), static_cast<unsigned>(std::atoi(argv[5])),
                                0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(display, window);

  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != MapNotify);
  std::puts("mapped");
  std::fflush(stdout);

  // Keeps the connection served until standard input closes.
  pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  char buffer[64];
  for (;;) {
    while (XPending(display)) XNextEvent(display, &event);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[0].revents && read(0, buffer, sizeof buffer) <= 0) break;
  }
  XCloseDisplay(display);
  return 0;
}
