#pragma once
// The keyboard grab that a kept press leaves active on the key tap's grabbing
// connection until that key is released, shared with the key sender. Keys
// posted meanwhile would go to the grab, not to the focused window, so the
// sender asks first: it waits a while for the key's release, then has the tap
// end the grab. The tap then keeps the keyboard again once the keys are
// posted, until the key comes up, so that its release never reaches the
// focused window without its press. The tap's side runs on the tap's thread,
// the sender's on any one thread at a time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace talvero::platform::linux_x11 {

class HeldGrab {
 public:
  // What the tap is to do with the keyboard next.
  enum class Step {
    None,
    EndGrab,     // ungrab the keyboard, then call `ended_early`
    ShieldKey,   // grab the keyboard until `shielded_key` is released
  };

  // Tap side. `wake` ends the tap's current wait (its waker).
  void attach(std::function<void()> wake);
  // A grabbed press was kept: the grab stays active until `keycode` is released.
  void kept(unsigned keycode);
  // `keycode` was released: a grab it held is over.
  void released(unsigned keycode);
  // The step asked for, once; None when there is nothing to do.
  Step take_step();
  // The grab was ended while its key is still down.
  void ended_early();
  // The key the tap keeps the keyboard for after a ShieldKey step.
  std::optional<unsigned> shielded_key() const;

  // The tap is going away: nothing is asked of it any more.
  void detach();

  // Sender side, in this order around the posted keys. Waits at most
  // `limit` for the held key's release.
  void wait_for_release(std::chrono::milliseconds limit);
  // Has the tap end a grab still held, and waits at most `limit` for that.
  void end_grab(std::chrono::milliseconds limit);
  // The keys are posted: a grab that was ended early is taken up again
  // until its key is released.
  void posted();

 private:
  enum class State { Idle, Held, EndAsked, EndedEarly, Shielding };

  void wake_tap_locked();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> wake_;
  State state_ = State::Idle;
  unsigned keycode_ = 0;
  Step step_ = Step::None;
};

}  // namespace talvero::platform::linux_x11
