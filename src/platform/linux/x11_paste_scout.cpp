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
#include <vector>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"
#include "util/unicode.h"

namespace talvero::platform::linux_x11 {

namespace {

using WaitTime = std::chrono::steady_clock;

// How long an owner may take to hand over its text, the increments of a
// large text included; then the text counts as unreadable.
constexpr std::chrono::milliseconds kReadBound{2000};

enum AtomIndex {
  kClipboard,
  kUtf8String,
  kTextPlainUtf8,
  kText,
  kCompoundText,
  kIncr,
  kNetActiveWindow,
  kReadProperty,
  kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "CLIPBOARD", "UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "COMPOUND_TEXT", "INCR", "_NET_ACTIVE_WINDOW",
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

// The scout's display connection, set up once and kept for the life of the
// application: its atoms, the window that owners send their texts to, and
// XFixes reports of every new selection owner.
struct ScoutConnection {
  DisplayPtr display;
  XErrorCapture errors;
  int xfixes_event_base = 0;
  std::array<Atom, kAtomCount> atoms{};
  Window requestor = None;

  ScoutConnection(DisplayPtr opened, int event_base)
      : display(std::move(opened)), errors(display.get()), xfixes_event_base(event_base) {}

  // None when no display answers, it lacks XFixes, or the set-up failed.
  static std::unique_ptr<ScoutConnection> open() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return nullptr;
    int event_base = 0, error_base = 0, major = 5, minor = 0;
    if (!XFixesQueryExtension(display.get(), &event_base, &error_base)) return nullptr;
    if (!XFixesQueryVersion(display.get(), &major, &minor)) return nullptr;
    auto connection = std::make_unique<ScoutConnection>(std::move(display), event_base);
    Display* raw = connection->display.get();
    if (!XInternAtoms(raw, const_cast<char**>(kAtomNames.data()), kAtomCount, False, connection->atoms.data()))
      return nullptr;
    const Window root = DefaultRootWindow(raw);
    connection->requestor = XCreateSimpleWindow(raw, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(raw, connection->requestor, PropertyChangeMask);
    const unsigned long owner_events =
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask | XFixesSelectionClientCloseNotifyMask;
    XFixesSelectSelectionInput(raw, root, connection->atoms[kClipboard], owner_events);
    XFixesSelectSelectionInput(raw, root, XA_PRIMARY, owner_events);
    XSync(raw, False);
    if (!connection->errors.take().empty()) return nullptr;
    return connection;
  }
};

}  // namespace

// The connection between watches (none while a watch has it, or before
// the first). Watches hold it, so it outlives the scout if need be.
struct X11PasteScout::Pool {
  std::mutex mutex;
  std::unique_ptr<ScoutConnection> idle;
};

namespace {

class X11PasteWatch final : public PasteWatch {
 public:
  X11PasteWatch(std::unique_ptr<ScoutConnection> connection, std::shared_ptr<X11PasteScout::Pool> pool)
      : connection_(std::move(connection)),
        pool_(std::move(pool)),
        display_(connection_->display.get()),
        atoms_(connection_->atoms),
        requestor_(connection_->requestor),
        xfixes_event_base_(connection_->xfixes_event_base) {}

  // Unselects what this watch selected and gives the connection back.
  ~X11PasteWatch() override {
    for (Window window : watched_) XSelectInput(display_, window, NoEventMask);
    XFlush(display_);
    std::lock_guard lock(pool_->mutex);
    if (!pool_->idle) pool_->idle = std::move(connection_);
  }
  X11PasteWatch(const X11PasteWatch&) = delete;
  X11PasteWatch& operator=(const X11PasteWatch&) = delete;

  // Selects the events that tell of changes; false when that failed.
  bool begin() {
    Display* display = display_;
    // What came in since the last watch (owner changes, late answers) is
    // not news to this one.
    XSync(display, True);
    connection_->errors.take();
    const Window root = DefaultRootWindow(display);

    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(display, &focus, &revert_to);
    if (focus != None && focus != PointerRoot) {
      select(focus, FocusChangeMask | StructureNotifyMask);
    } else {
      // The focus follows the pointer: the window under it, and the active
      // window that a window manager names, are what keys reach.
      follows_pointer_ = true;
      select(root, FocusChangeMask | PropertyChangeMask);
      Window root_back = None, child = None;
      int x = 0, y = 0, child_x = 0, child_y = 0;
      unsigned int buttons = 0;
      if (XQueryPointer(display, root, &root_back, &child, &x, &y, &child_x, &child_y, &buttons) && child != None) {
        select(child, LeaveWindowMask | StructureNotifyMask);
      }
    }
    // Once the server has taken the selections, every later change is reported.
    // A focus window gone before its events were selected cannot be watched.
    XSync(display, False);
    return connection_->errors.take().empty();
  }

  // Asks for the text forms in turn, the best first, and reads each answer
  // by the type the owner gave it (which need not be the one asked for).
  std::optional<std::string> read_text(Selection selection) override {
    std::lock_guard lock(mutex_);
    const Atom name = selection == Selection::Clipboard ? atoms_[kClipboard] : XA_PRIMARY;
    const auto deadline = WaitTime::now() + kReadBound;
    for (Atom target : {atoms_[kUtf8String], atoms_[kTextPlainUtf8], Atom{XA_STRING}, atoms_[kText]}) {
      Answer answer = convert(name, target, deadline);
      if (answer.timed_out) return std::nullopt;
      if (!answer.bytes) continue;
      if (auto text = decode(*answer.bytes, answer.type)) return text;
    }
    return std::nullopt;
  }

  bool unchanged() override {
    std::lock_guard lock(mutex_);
    Display* display = display_;
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      note(event);
    }
    return !changed_;
  }

 private:
  // The text in `bytes`, read as the owner's `type` says; none for a type
  // that is not text or bytes that are not what the type says.
  std::optional<std::string> decode(const std::string& bytes, Atom type) const {
    if (type == atoms_[kUtf8String] || type == atoms_[kTextPlainUtf8]) {
      if (util::is_valid_utf8(bytes)) return bytes;
      return std::nullopt;
    }
    if (type == XA_STRING) return latin1_to_utf8(bytes);
    // Compound text without escape sequences is ASCII and Latin-1; with
    // them it switches to other character sets, which are not read here.
    if (type == atoms_[kCompoundText]) {
      if (bytes.find('\x1b') != std::string::npos) return std::nullopt;
      return latin1_to_utf8(bytes);
    }
    // An owner that answers TEXT as the type says nothing of the encoding.
    if (type == atoms_[kText]) return util::is_valid_utf8(bytes) ? bytes : latin1_to_utf8(bytes);
    return std::nullopt;
  }

  struct Answer {
    std::optional<std::string> bytes;  // none: refused, or not read
    Atom type = None;
    bool timed_out = false;
  };
  static Answer timed_out() {
    Answer answer;
    answer.timed_out = true;
    return answer;
  }

  // Asks the owner of `selection` for it as `target`: the bytes and their
  // type, or none when refused or not answered by `deadline`.
  Answer convert(Atom selection, Atom target, WaitTime::time_point deadline) {
    Display* display = display_;
    const Atom property = atoms_[kReadProperty];
    XDeleteProperty(display, requestor_, property);
    XConvertSelection(display, selection, target, property, requestor_, CurrentTime);
    XFlush(display);
    XEvent event;
    for (;;) {
      if (!next_event(event, deadline)) return timed_out();
      if (event.type == SelectionNotify && event.xselection.requestor == requestor_ &&
          event.xselection.selection == selection && event.xselection.target == target) {
        break;
      }
      note(event);
    }
    if (event.xselection.property == None) return {};
    Answer answer;
    answer.bytes = take_property(answer.type);
    if (!answer.bytes || answer.type != atoms_[kIncr]) return answer;
    // A large text comes in pieces: each new value of the property is one
    // (of the text's own type), and an empty one ends it. Taking a piece
    // deletes it, which asks for the next.
    std::string text;
    for (;;) {
      if (!next_event(event, deadline)) return timed_out();
      if (event.type != PropertyNotify || event.xproperty.window != requestor_ || event.xproperty.atom != property ||
          event.xproperty.state != PropertyNewValue) {
        note(event);
        continue;
      }
      auto piece = take_property(answer.type);
      if (!piece) return {};
      if (piece->empty()) {
        answer.bytes = std::move(text);
        return answer;
      }
      text += *piece;
    }
  }

  // The read property's bytes, deleted once read.
  std::optional<std::string> take_property(Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, requestor_, atoms_[kReadProperty], 0, LONG_MAX / 4, True, AnyPropertyType,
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
    Display* display = display_;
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

  void select(Window window, long mask) {
    XSelectInput(display_, window, mask);
    watched_.push_back(window);
  }

  std::mutex mutex_;
  std::unique_ptr<ScoutConnection> connection_;
  std::shared_ptr<X11PasteScout::Pool> pool_;
  Display* display_;
  const std::array<Atom, kAtomCount>& atoms_;
  Window requestor_;
  int xfixes_event_base_;
  std::vector<Window> watched_;
  bool follows_pointer_ = false;
  bool changed_ = false;
};

}  // namespace

X11PasteScout::X11PasteScout() : pool_(std::make_shared<Pool>()) {}
X11PasteScout::~X11PasteScout() = default;

std::unique_ptr<PasteWatch> X11PasteScout::watch() {
  std::unique_ptr<ScoutConnection> connection;
  {
    std::lock_guard lock(pool_->mutex);
    connection = std::move(pool_->idle);
  }
  // The first watch, or one beside another: a connection of its own.
  if (!connection) connection = ScoutConnection::open();
  if (!connection) return nullptr;
  auto watch = std::make_unique<X11PasteWatch>(std::move(connection), pool_);
  if (!watch->begin()) return nullptr;
  return watch;
}

}  // namespace talvero::platform::linux_x11
