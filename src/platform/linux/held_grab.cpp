#include "platform/linux/held_grab.h"

#include <utility>

namespace talvero::platform::linux_x11 {

void HeldGrab::kept(const void* tap, unsigned keycode, std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Idle) return;
  state_ = State::Held;
  holder_ = tap;
  wake_ = std::move(wake);
  keycode_ = keycode;
}

void HeldGrab::detach(const void* tap) {
  {
    std::lock_guard lock(mutex_);
    if (tap != holder_) return;
    holder_ = nullptr;
    wake_ = nullptr;
    if (state_ == State::Idle) return;
    state_ = State::Idle;
    if (!outcome_) outcome_ = TapPostOutcome{TapPost::TapEnded, "the key tap has ended"};
  }
  changed_.notify_all();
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

std::optional<std::vector<PostedKey>> HeldGrab::take_keys(const void* tap) {
  std::lock_guard lock(mutex_);
  if (state_ != State::PostAsked || tap != holder_) return std::nullopt;
  state_ = State::Posting;
  return std::exchange(keys_, {});
}

unsigned HeldGrab::held_key() const {
  std::lock_guard lock(mutex_);
  return keycode_;
}

void HeldGrab::keys_posted(std::optional<std::string> error, bool shielding) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Posting) return;
    state_ = shielding ? State::Shielding : State::Idle;
    outcome_ = error ? TapPostOutcome{TapPost::Refused, std::move(*error)} : TapPostOutcome{TapPost::Posted, ""};
  }
  changed_.notify_all();
}

void HeldGrab::wait_for_release(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return !holds_keyboard(); });
}

TapPostOutcome HeldGrab::post_through_tap(std::vector<PostedKey> keys, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!wake_ || (state_ != State::Held && state_ != State::Shielding)) return {};
  asked_in_ = state_;
  state_ = State::PostAsked;
  keys_ = std::move(keys);
  outcome_.reset();
  wake_();
  const auto answered = [this] { return state_ != State::PostAsked && state_ != State::Posting; };
  if (!changed_.wait_for(lock, limit, answered)) {
    if (state_ == State::PostAsked) {
      // Never posted late: keys not yet taken are withdrawn.
      state_ = asked_in_;
      return {TapPost::TimedOut, "the key tap did not post the keys in time"};
    }
    // Taken: the keys are being posted, so their outcome is what happened.
    changed_.wait(lock, answered);
  }
  // Released before the tap took the keys: the caller posts them.
  if (!outcome_) return {};
  return *std::exchange(outcome_, std::nullopt);
}

void OwnKeyEvents::expect(const std::vector<PostedKey>& keys) {
  constexpr std::chrono::seconds kExpectedFor{2};
  const auto until = std::chrono::steady_clock::now() + kExpectedFor;
  std::lock_guard lock(mutex_);
  for (const auto& key : keys) expected_.push_back({key, until});
}

bool OwnKeyEvents::take(unsigned keycode, bool press) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  std::erase_if(expected_, [&](const Expected& expected) { return expected.until <= now; });
  for (auto it = expected_.begin(); it != expected_.end(); ++it) {
    if (it->key.keycode != keycode) continue;
    // Only the next expected event of the key: the user's own come between.
    if (it->key.press != press) return false;
    expected_.erase(it);
    return true;
  }
  return false;
}

}  // namespace talvero::platform::linux_x11
