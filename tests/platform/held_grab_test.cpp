// The hand-over between the key sender and the key tap while a kept press
// holds the keyboard: the sender asks, the tap (a thread here) takes the
// keys and posts them, or the key is released, or the tap goes away.

#include "platform/linux/held_grab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talvero::platform::linux_x11 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kHeldKey = 45;
const std::vector<PostedKey> kChord = {{37, true}, {55, true}, {55, false}, {37, false}};

// The tap's side: woken by the sender's ask, it runs `on_wake` on a thread
// of its own, as the tap's thread would after its poll.
class TapThread {
 public:
  TapThread(HeldGrab& held, std::function<void(HeldGrab&, const void* tap)> on_wake)
      : held_(held), on_wake_(std::move(on_wake)) {
    held_.kept(this, kHeldKey, [this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      wake_.notify_all();
    });
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_for(lock, 30s, [this] { return woken_ || ended_; }) || ended_) return;
      lock.unlock();
      on_wake_(held_, this);
    });
  }
  ~TapThread() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      wake_.notify_all();
    }
    thread_.join();
  }

 private:
  HeldGrab& held_;
  std::function<void(HeldGrab&, const void*)> on_wake_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool ended_ = false;
  std::thread thread_;
};

TEST(HeldGrab, TheSenderHearsWhatBecameOfItsKeys) {
  struct Case {
    std::string name;
    std::function<void(HeldGrab&, const void* tap)> tap;
    std::chrono::milliseconds limit;
    TapPost outcome;
    std::string error;
  };
  const auto post = [](std::optional<std::string> error, std::chrono::milliseconds taking = 0ms) {
    return [error, taking](HeldGrab& held, const void* tap) {
      auto keys = held.take_keys(tap);
      ASSERT_TRUE(keys);
      EXPECT_EQ(keys->size(), kChord.size());
      std::this_thread::sleep_for(taking);
      held.keys_posted(error, false);
    };
  };
  const std::vector<Case> cases = {
      {"posted", post(std::nullopt), 10s, TapPost::Posted, ""},
      {"refused by the server", post("the X server refused a key event (X error 2)"), 10s, TapPost::Refused,
       "the X server refused a key event (X error 2)"},
      // Taken within the limit (at once) and posted well after it: reported as posted.
      {"timeout while posting", post(std::nullopt, 1500ms), 500ms, TapPost::Posted, ""},
      {"release while asked", [](HeldGrab& held, const void*) { held.released(kHeldKey); }, 10s, TapPost::NotHeld,
       ""},
      {"never taken", [](HeldGrab&, const void*) {}, 30ms, TapPost::TimedOut,
       "the key tap did not post the keys in time"},
      {"detach while asked", [](HeldGrab& held, const void* tap) { held.detach(tap); }, 10s, TapPost::TapEnded,
       "the key tap has ended"},
      {"detach during a post",
       [](HeldGrab& held, const void* tap) {
         ASSERT_TRUE(held.take_keys(tap));
         held.detach(tap);
       },
       10s, TapPost::TapEnded, "the key tap has ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldGrab held;
    TapPostOutcome outcome;
    {
      TapThread tap(held, c.tap);
      outcome = held.post_through_tap(kChord, c.limit);
    }
    EXPECT_EQ(outcome.kind, c.outcome);
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST(HeldGrab, NothingIsAskedWithoutAKeptPress) {
  HeldGrab held;
  EXPECT_EQ(held.post_through_tap(kChord, 10s).kind, TapPost::NotHeld);
  int tap = 0;
  held.kept(&tap, kHeldKey, [] {});
  held.released(kHeldKey);
  EXPECT_EQ(held.post_through_tap(kChord, 10s).kind, TapPost::NotHeld);
  // Keys withdrawn after a timeout are not there for a late tap to post.
  held.kept(&tap, kHeldKey, [] {});
  EXPECT_EQ(held.post_through_tap(kChord, 1ms).kind, TapPost::TimedOut);
  EXPECT_EQ(held.take_keys(&tap), std::nullopt);
}

// The sender's lift and press-back of a held modifier are taken once each,
// in order; the user's own events of the key in between are not.
TEST(OwnKeyEvents, EachExpectedEventIsTakenOnceInOrder) {
  OwnKeyEvents own;
  own.expect({{50, false}, {64, false}, {64, true}, {50, true}});
  EXPECT_FALSE(own.take(50, true));  // the user's press: the release is expected first
  EXPECT_TRUE(own.take(50, false));
  EXPECT_TRUE(own.take(64, false));
  EXPECT_TRUE(own.take(50, true));
  EXPECT_FALSE(own.take(50, true));
  EXPECT_TRUE(own.take(64, true));
  EXPECT_FALSE(own.take(64, false));
  EXPECT_FALSE(own.take(37, true));  // never expected
}

}  // namespace
}  // namespace talvero::platform::linux_x11
