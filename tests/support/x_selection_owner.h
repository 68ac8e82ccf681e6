#pragma once
// A selection owner for tests that read or replace another application's
// clipboard. Include it after the project's own headers: Xlib's Status
// macro clashes with util::Status.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/x_display.h"

namespace talvero::testing {

// Another application: owns CLIPBOARD with a text in the bytes given,
// offered under the targets given (TARGETS lists them), and answers requests
// on a thread of its own until destroyed. Each answer has the type asked
// for, or `answer_type` whatever was asked (as `xclip -t STRING` does).
class SelectionOwner {
 public:
  SelectionOwner(std::string text, std::vector<std::string> targets, std::string answer_type = "")
      : text_(std::move(text)) {
    display_.reset(XOpenDisplay(nullptr));
    window_ = XCreateSimpleWindow(display_.get(), DefaultRootWindow(display_.get()), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_.get(), "CLIPBOARD", False);
    targets_atom_ = XInternAtom(display_.get(), "TARGETS", False);
    for (const auto& target : targets) targets_.push_back(XInternAtom(display_.get(), target.c_str(), False));
    if (!answer_type.empty()) answer_type_ = XInternAtom(display_.get(), answer_type.c_str(), False);
    XSetSelectionOwner(display_.get(), clipboard_, window_, CurrentTime);
    XSync(display_.get(), False);
    server_ = std::thread([this] { serve(); });
  }
  ~SelectionOwner() {
    stop_ = true;
    server_.join();
  }

 private:
  void serve() {
    while (!stop_) {
      if (XPending(display_.get()) == 0) {
        pollfd connection{ConnectionNumber(display_.get()), POLLIN, 0};
        ::poll(&connection, 1, 20);
        continue;
      }
      XEvent event;
      XNextEvent(display_.get(), &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.target == targets_atom_) {
      XChangeProperty(display_.get(), request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets_.data()), static_cast<int>(targets_.size()));
      reply.property = request.property;
    } else if (std::find(targets_.begin(), targets_.end(), request.target) != targets_.end()) {
      const Atom type = answer_type_ != None ? answer_type_ : request.target;
      XChangeProperty(display_.get(), request.requestor, request.property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
      reply.property = request.property;
    }
    XSendEvent(display_.get(), request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_.get());
  }

  std::string text_;
  std::vector<Atom> targets_;
  Atom answer_type_ = None;
  platform::linux_x11::DisplayPtr display_;
  ::Window window_ = None;
  Atom clipboard_ = None, targets_atom_ = None;
  std::atomic<bool> stop_{false};
  std::thread server_;
};


}  // namespace talvero::testing
