#pragma once
// Desktop test helpers for the key tap: keys sent by XTest keycode on a
// connection of their own, and the focus window of another process
// (key_target) whose report lines are read here.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/x_display.h"
#include "util/unique_fd.h"

namespace talvero::testing {

class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  void press(unsigned keycode) { send(keycode, True); }
  void release(unsigned keycode) { send(keycode, False); }
  void tap(unsigned keycode) {
    press(keycode);
    release(keycode);
  }

 private:
  void send(unsigned keycode, Bool down) {
    XTestFakeKeyEvent(display_.get(), keycode, down, CurrentTime);
    XSync(display_.get(), False);
  }
  platform::linux_x11::DisplayPtr display_;
};

class KeyTarget {
 public:
  // How long a line may take: a new process mapping a window under a window
  // manager and being given the focus takes seconds on a loaded machine (10 s
  // was seen to pass while the suites ran side by side). A line that comes
  // ends the wait at once.
  static constexpr std::chrono::seconds kWait{60};

  bool start() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      close(to_child[1]);
      close(from_child[0]);
      execl(TALVERO_KEY_TARGET, TALVERO_KEY_TARGET, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_.reset(to_child[1]);
    output_.reset(from_child[0]);
    return pid_ > 0 && wait_for_line("focus");
  }
  ~KeyTarget() {
    input_.reset();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool wait_for_line(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::find(lines_.begin(), lines_.end(), wanted) == lines_.end()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{output_.get(), POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      ssize_t n = read(output_.get(), buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          lines_.push_back(partial_);
          partial_.clear();
        } else {
          partial_ += buffer[i];
        }
      }
    }
    return true;
  }
  bool received(unsigned keycode) const {
    return std::find(lines_.begin(), lines_.end(), "press " + std::to_string(keycode)) != lines_.end();
  }
  // The key lines so far ("press 38", "release 38"), focus lines left out.
  std::vector<std::string> key_lines() const {
    std::vector<std::string> keys;
    for (const auto& line : lines_) {
      if (line != "focus") keys.push_back(line);
    }
    return keys;
  }

 private:
  pid_t pid_ = -1;
  util::UniqueFd input_, output_;
  std::vector<std::string> lines_;
  std::string partial_;
};

}  // namespace talvero::testing
