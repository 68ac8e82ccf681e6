#include "platform/linux/held_grab.h"

#include <utility>

namespace talvero::platform::linux_x11 {

void HeldGrab::attach(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void HeldGrab::detach() {
  {
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
    state_ = State::Idle;
    if (!outcome_) outcome_.emplace("the key tap has ended");
  }
  changed_.notify_all();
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
    // While posting, the tap looks at the key itself once done.
    if (state_ == State::Idle || state_ == State::Posting || keycode != keycode_) return;
    // Keys asked for and not yet taken are posted by the sender after all.
    if (state_ == State::PostAsked) outcome_.reset();
    state_ = State::Idle;
  }
  changed_.notify_all();
}

std::optional<std::vector<PostedKey>> HeldGrab::take_keys() {
  std::lock_guard lock(mutex_);
  if (state_ != State::PostAsked) return std::nullopt;
  state_ = State::Posting;
  return std::exchange(keys_, {});
}

void HeldGrab::keys_posted(std::optional<std::string> error) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Posting) return;
    state_ = State::Idle;
    outcome_.emplace(std::move(error));
  }
  changed_.notify_all();
}

void HeldGrab::wait_for_release(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return !holds_keyboard(); });
}

std::optional<std::optional<std::string>> HeldGrab::post_through_tap(std::vector<PostedKey> keys,
                                                                     std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!wake_ || state_ != State::Held) return std::nullopt;
  state_ = State::PostAsked;
  keys_ = std::move(keys);
  outcome_.reset();
  wake_();
  const bool answered =
      changed_.wait_for(lock, limit, [this] { return state_ != State::PostAsked && state_ != State::Posting; });
  if (!answered) {
    // Never posted late: keys not yet taken are withdrawn.
    if (state_ == State::PostAsked) state_ = State::Held;
    return std::optional<std::string>("the key tap did not post the keys in time");
  }
  // Released before the tap took the keys: the caller posts them.
  if (!outcome_) return std::nullopt;
  return std::exchange(outcome_, std::nullopt);
}

}  // namespace talvero::platform::linux_x11
