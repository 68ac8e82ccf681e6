#pragma once
// The keyboard grab that a kept press leaves active on the key tap's grabbing
// connection until that key is released, shared with the key sender. Keys
// posted meanwhile would go to the grab, not to the focused window. So the
// sender first waits a while for the key's release; when it is still down,
// the tap posts the keys itself, in one go on its own connection: it stops
// the key's automatic repeat, ends the grab and posts them. The key's later
// release then reaches the focused window (a release types nothing). The tap's side runs on the tap's thread, the
// sender's on one thread at a time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvero::platform::linux_x11 {

// A key event to post, by X keycode.
struct PostedKey {
  unsigned keycode = 0;
  bool press = false;
};

class HeldGrab {
 public:
  // Tap side. `wake` ends the tap's current wait (its waker).
  void attach(std::function<void()> wake);
  // The tap is going away: nothing is asked of it any more.
  void detach();
  // A grabbed press was kept: the grab stays active until `keycode` is released.
  void kept(unsigned keycode);
  // `keycode` is up: a grab it held is over.
  void released(unsigned keycode);
  // The keys the sender asked to post, once; none when nothing is asked.
  std::optional<std::vector<PostedKey>> take_keys();
  // The tap posted them (`error` when the server refused some); the grab is over.
  void keys_posted(std::optional<std::string> error);

  // Sender side. Waits at most `limit` for the held key's release.
  void wait_for_release(std::chrono::milliseconds limit);
  // None when no grab of ours holds the keyboard (the caller posts the keys
  // itself); else the tap posts `keys` and this answers its outcome (an
  // error text, or none), waiting at most `limit` for it.
  std::optional<std::optional<std::string>> post_through_tap(std::vector<PostedKey> keys,
                                                             std::chrono::milliseconds limit);

 private:
  enum class State { Idle, Held, PostAsked, Posting };

  bool holds_keyboard() const { return state_ != State::Idle; }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> wake_;
  State state_ = State::Idle;
  unsigned keycode_ = 0;
  std::vector<PostedKey> keys_;
  std::optional<std::optional<std::string>> outcome_;
};

}  // namespace talvero::platform::linux_x11
