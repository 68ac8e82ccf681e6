#pragma once
// The keyboard grab that a kept press leaves active on the key tap's grabbing
// connection until that key is released, shared with the key sender. Keys
// posted meanwhile would go to the grab, not to the focused window. So the
// sender first waits a while for the key's release; when it is still down,
// the tap posts the keys itself, in one go on its own connection: it stops
// the key's automatic repeat, ends the grab, posts them and takes the whole
// keyboard again (the shield), so that the key's repeats and its release do
// not reach the focused window. The shield ends with the key's release, or
// at the latest after `kShieldLimit`: a release that was lost must not leave
// the session without a keyboard. The tap's side runs on the tap's thread,
// the sender's on one thread at a time.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvero::platform::linux_x11 {

// The longest the tap holds the keyboard after posting over a held key's grab.
inline constexpr std::chrono::milliseconds kShieldLimit{5000};

// A key event to post, by X keycode.
struct PostedKey {
  unsigned keycode = 0;
  bool press = false;
};

// What became of keys the sender asked the tap to post.
enum class TapPost {
  NotHeld,   // no grab of ours holds the keyboard (any more): the sender posts them itself
  Posted,    // the tap posted them (late ones included)
  Refused,   // the tap posted them and the server refused some
  TimedOut,  // the tap did not take them in time; they were withdrawn, nothing was posted
  TapEnded,  // the tap went away before it posted them
};
struct TapPostOutcome {
  TapPost kind = TapPost::NotHeld;
  std::string error;  // for Refused, TimedOut and TapEnded
};

// Key events the sender posts only to lift and press back the user's held
// modifiers around a chord: the tap must not take them for the user's own
// presses and releases (a pressed-back modifier would start a shortcut).
// Each is expected once, for a while.
class OwnKeyEvents {
 public:
  // Sender side, before posting `keys`.
  void expect(const std::vector<PostedKey>& keys);
  // Tap side, for each key event it reads: true (and forgotten) when it is
  // the next one expected of that key.
  bool take(unsigned keycode, bool press);

 private:
  struct Expected {
    PostedKey key;
    std::chrono::steady_clock::time_point until;
  };
  std::mutex mutex_;
  std::deque<Expected> expected_;
};

class HeldGrab {
 public:
  // Tap side. Several taps may share one HeldGrab; only the one whose grab
  // was activated (`tap`, an identity) is asked to post, through `wake`,
  // which ends its current wait.
  // A grabbed press was kept: the grab stays active until `keycode` is released.
  void kept(const void* tap, unsigned keycode, std::function<void()> wake);
  // `keycode` is up: a grab it held is over.
  void released(unsigned keycode);
  // `tap` is going away: nothing more is asked of it.
  void detach(const void* tap);
  // The keys the sender asked `tap` to post, once; none when nothing is asked of it.
  std::optional<std::vector<PostedKey>> take_keys(const void* tap);
  // The key whose grab holds the keyboard.
  unsigned held_key() const;
  // The tap posted them (`error` when the server refused some); `shielding`:
  // it holds the whole keyboard again until the held key is released.
  void keys_posted(std::optional<std::string> error, bool shielding);

  // Sender side. Waits at most `limit` for the held key's release.
  void wait_for_release(std::chrono::milliseconds limit);
  // NotHeld when no grab of ours holds the keyboard (the caller posts the
  // keys itself); else the tap is asked to post `keys`. Keys the tap has not
  // taken within `limit` are withdrawn (TimedOut); once it has taken them,
  // this waits for the post to end, however long it takes, and answers it.
  TapPostOutcome post_through_tap(std::vector<PostedKey> keys, std::chrono::milliseconds limit);

  // The sender's lifts and press-backs, shared with the tap.
  OwnKeyEvents& own_events() { return own_events_; }

 private:
  enum class State { Idle, Held, PostAsked, Posting, Shielding };

  bool holds_keyboard() const { return state_ != State::Idle; }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  const void* holder_ = nullptr;  // the tap whose grab holds the keyboard
  std::function<void()> wake_;
  State state_ = State::Idle;
  State asked_in_ = State::Idle;  // what a post that was not taken in time returns to
  unsigned keycode_ = 0;
  std::vector<PostedKey> keys_;
  std::optional<TapPostOutcome> outcome_;  // of the post asked for
  OwnKeyEvents own_events_;
};

}  // namespace talvero::platform::linux_x11
