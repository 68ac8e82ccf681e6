#include "damage_watch.h"

#include <fcntl.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace talvero::bench {

namespace {

// A window may be gone by the time its Damage is created; that is no fault.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Watches `window`'s own drawing, and the windows created inside it.
void watch_window(Display* display, Window window) {
  XDamageCreate(display, window, XDamageReportNonEmpty);
  XSelectInput(display, window, SubstructureNotifyMask);
}

}  // namespace

std::unique_ptr<DamageWatch> DamageWatch::open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event_base = 0;
  int error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    XCloseDisplay(display);
    return nullptr;
  }
  XSetErrorHandler(ignore_errors);
  // The children this process starts must not inherit the connection.
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  // Without a compositor, a window's paint damages that window only, not the
  // root: every window is watched from its creation. Each Damage gives one
  // event when it goes from empty to not empty; drain() empties it again, so
  // every later paint gives another event.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  return std::unique_ptr<DamageWatch>(new DamageWatch(display, event_base));
}

DamageWatch::DamageWatch(Display* display, int event_base) : display_(display), event_base_(event_base) {}

DamageWatch::~DamageWatch() { XCloseDisplay(display_); }

int DamageWatch::fd() const { return ConnectionNumber(display_); }

bool DamageWatch::drain() {
  bool damaged = false;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == CreateNotify) {
      watch_window(display_, event.xcreatewindow.window);
    } else if (event.type == event_base_ + XDamageNotify) {
      damaged = true;
      XDamageSubtract(display_, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
    }
  }
  if (damaged) last_ = Clock::now();
  XFlush(display_);
  return damaged;
}

}  // namespace talvero::bench
