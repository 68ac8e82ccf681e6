#include "platform/linux/x11_paste_scout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"
#include "util/unicode.h"

namespace talvero::platform::linux_x11 {

namespace {

using WaitTime = std::chrono::steady_clock;

// How long an owner may take to hand over its text, the increments of a
// large text included; then the text counts as unreadable.
constexpr std::chrono::milliseconds kReadBound{2000};

enum AtomIndex { kClipboard, kUtf8String, kIncr, kNetActiveWindow, kReadProperty, kAtomCount };
constexpr std::array<const char*, kAtomCount> kAtomNames = {"CLIPBOARD", "UTF8_STRING", "INCR", "_NET_ACTIVE_WINDOW",
                                                            "TALVERO_SELECTION"};

struct XFreeData {
  void operator()(unsigned char* data) const { ::XFree(data); }
};

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// A focus change that moves the keyboard away from the window, not one
// caused by a grab (the shortcut's own key grab) or within the window.
bool focus_left(const XFocusChangeEvent& event) {
  return (event.mode == NotifyNormal || event.mode == NotifyWhileGrabbed) && event.detail != NotifyInferior;
}

class X11PasteWatch final : public PasteWatch {
 public:
  X11PasteWatch(DisplayPtr display, int xfixes_event_base)
      : display_(std::move(display)), errors_(display_.get()), xfixes_event_base_(xfixes_event_base) {}

  // Selects the events that tell of changes; false when that failed.
  bool begin() {
    Display* display = display_.get();
    if (!XInternAtoms(display, const_cast<char**>(kAtomNames.data()), kAtomCount, False, atoms_.data())) return false;
    const Window root = DefaultRootWindow(display);
    requestor_ = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, requestor_, PropertyChangeMask);
    const unsigned long owner_events =
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask | XFixesSelectionClientCloseNotifyMask;
    XFixesSelectSelectionInput(display, root, atoms_[kClipboard], owner_events);
    XFixesSelectSelectionInput(display, root, XA_PRIMARY, owner_events);

    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(display, &focus, &revert_to);
    if (focus != None && focus != PointerRoot) {
      XSelectInput(display, focus, FocusChangeMask | StructureNotifyMask);
    } else {
      // The focus follows the pointer: the window under it, and the active
      // window that a window manager names, are what keys reach.
      follows_pointer_ = true;
      XSelectInput(display, root, FocusChangeMask | PropertyChangeMask);
      Window root_back = None, child = None;
      int x = 0, y = 0, child_x = 0, child_y = 0;
      unsigned int buttons = 0;
      if (XQueryPointer(display, root, &root_back, &child, &x, &y, &child_x, &child_y, &buttons) && child != None) {
        XSelectInput(display, child, LeaveWindowMask | StructureNotifyMask);
      }
    }
    // Once the server has taken the selections, every later change is reported.
    // A focus window gone before its events were selected cannot be watched.
    XSync(display, False);
    return errors_.take().empty();
  }

  std::optional<std::string> read_text(Selection selection) override {
    std::lock_guard lock(mutex_);
    const Atom name = selection == Selection::Clipboard ? atoms_[kClipboard] : XA_PRIMARY;
    const auto deadline = WaitTime::now() + kReadBound;
    if (auto text = convert(name, atoms_[kUtf8String], deadline)) {
      if (util::is_valid_utf8(*text)) return text;
      return std::nullopt;
    }
    if (auto latin1 = convert(name, XA_STRING, deadline)) return latin1_to_utf8(*latin1);
    return std::nullopt;
  }

  bool unchanged() override {
    std::lock_guard lock(mutex_);
    Display* display = display_.get();
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      note(event);
    }
    return !changed_;
  }

 private:
  // Asks the owner of `selection` for it as `target`; the bytes, or none
  // when refused or not answered by `deadline`.
  std::optional<std::string> convert(Atom selection, Atom target, WaitTime::time_point deadline) {
    Display* display = display_.get();
    const Atom property = atoms_[kReadProperty];
    XDeleteProperty(display, requestor_, property);
    XConvertSelection(display, selection, target, property, requestor_, CurrentTime);
    XFlush(display);
    XEvent event;
    for (;;) {
      if (!next_event(event, deadline)) return std::nullopt;
      if (event.type == SelectionNotify && event.xselection.requestor == requestor_ &&
          event.xselection.selection == selection) {
        break;
      }
      note(event);
    }
    if (event.xselection.property == None) return std::nullopt;
    Atom type = None;
    auto bytes = take_property(type);
    if (!bytes) return std::nullopt;
    if (type != atoms_[kIncr]) return bytes;
    // A large text comes in pieces: each new value of the property is one,
    // and an empty one ends it. Taking a piece deletes it, which asks for the next.
    std::string text;
    for (;;) {
      if (!next_event(event, deadline)) return std::nullopt;
      if (event.type != PropertyNotify || event.xproperty.window != requestor_ || event.xproperty.atom != property ||
          event.xproperty.state != PropertyNewValue) {
        note(event);
        continue;
      }
      auto piece = take_property(type);
      if (!piece) return std::nullopt;
      if (piece->empty()) return text;
      text += *piece;
    }
  }

  // The read property's bytes, deleted once read.
  std::optional<std::string> take_property(Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), requestor_, atoms_[kReadProperty], 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    std::unique_ptr<unsigned char, XFreeData> owned(data);
    if (type == atoms_[kIncr]) return std::string();
    if (type == None) return std::string();
    if (format != 8) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), count);
  }

  // The next event, waiting until `deadline`; false when none came in time.
  bool next_event(XEvent& event, WaitTime::time_point deadline) {
    Display* display = display_.get();
    while (XPending(display) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaitTime::now()).count();
      if (left <= 0) return false;
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      if (::poll(&connection, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    XNextEvent(display, &event);
    return true;
  }

  // Marks the watch changed when `event` tells of a change.
  void note(const XEvent& event) {
    if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
      changed_ = true;
      return;
    }
    switch (event.type) {
      case FocusOut:
        if (focus_left(event.xfocus)) changed_ = true;
        break;
      case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior) changed_ = true;
        break;
      case UnmapNotify:
      case DestroyNotify:
        changed_ = true;
        break;
      case PropertyNotify:
        if (follows_pointer_ && event.xproperty.atom == atoms_[kNetActiveWindow]) changed_ = true;
        break;
      default:
        break;
    }
  }

  std::mutex mutex_;
  DisplayPtr display_;
  XErrorCapture errors_;
  int xfixes_event_base_;
  std::array<Atom, kAtomCount> atoms_{};
  Window requestor_ = None;
  bool follows_pointer_ = false;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<PasteWatch> X11PasteScout::watch() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  int event_base = 0, error_base = 0, major = 5, minor = 0;
  if (!XFixesQueryExtension(display.get(), &event_base, &error_base)) return nullptr;
  if (!XFixesQueryVersion(display.get(), &major, &minor)) return nullptr;
  auto watch = std::make_unique<X11PasteWatch>(std::move(display), event_base);
  if (!watch->begin()) return nullptr;
  return watch;
}

}  // namespace talvero::platform::linux_x11
