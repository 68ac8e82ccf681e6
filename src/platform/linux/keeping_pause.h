#pragma once
// The pause of an X11 key source's keeping, shared with the taps it opens:
// a tap looks at it after each wait, and a change wakes every tap.

#include <mutex>
#include <utility>
#include <vector>

#include "platform/key_source.h"

namespace talvero::platform::linux_x11 {

class KeepingPause {
 public:
  void set(bool paused) {
    std::vector<TapWaker> wakers;
    {
      std::lock_guard lock(mutex_);
      if (paused_ == paused) return;
      paused_ = paused;
      wakers = wakers_;
    }
    for (const auto& wake : wakers) wake();
  }

  bool paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
  }

  // A waker outlives its tap harmlessly; a source opens a handful of taps.
  void add_waker(TapWaker waker) {
    std::lock_guard lock(mutex_);
    wakers_.push_back(std::move(waker));
  }

 private:
  mutable std::mutex mutex_;
  bool paused_ = false;
  std::vector<TapWaker> wakers_;
};

}  // namespace talvero::platform::linux_x11
