#include "platform/linux/held_grab.h"

#include <utility>

namespace talvero::platform::linux_x11 {

void HeldGrab::attach(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void HeldGrab::kept(unsigned keycode) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Idle) return;
  state_ = State::Held;
  keycode_ = keycode;
}

void HeldGrab::released(unsigned keycode) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Idle || keycode != keycode_) return;
    state_ = State::Idle;
    step_ = Step::None;
  }
  changed_.notify_all();
}

HeldGrab::Step HeldGrab::take_step() {
  std::lock_guard lock(mutex_);
  return std::exchange(step_, Step::None);
}

void HeldGrab::ended_early() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::EndAsked) return;
    state_ = State::EndedEarly;
  }
  changed_.notify_all();
}

std::optional<unsigned> HeldGrab::shielded_key() const {
  std::lock_guard lock(mutex_);
  if (state_ != State::Shielding) return std::nullopt;
  return keycode_;
}

void HeldGrab::detach() {
  {
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
    state_ = State::Idle;
    step_ = Step::None;
  }
  changed_.notify_all();
}

void HeldGrab::wait_for_release(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return state_ != State::Held && state_ != State::Shielding; });
}

void HeldGrab::end_grab(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!wake_ || (state_ != State::Held && state_ != State::Shielding)) return;
  state_ = State::EndAsked;
  step_ = Step::EndGrab;
  wake_tap_locked();
  changed_.wait_for(lock, limit, [this] { return state_ != State::EndAsked; });
}

void HeldGrab::posted() {
  std::lock_guard lock(mutex_);
  if (state_ != State::EndedEarly) return;
  state_ = State::Shielding;
  step_ = Step::ShieldKey;
  wake_tap_locked();
}

void HeldGrab::wake_tap_locked() {
  if (wake_) wake_();
}

}  // namespace talvero::platform::linux_x11
