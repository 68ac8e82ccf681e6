#pragma once
// A key source for tests: the test pushes macOS-model events and, as on X11,
// every open tap hands each of them to its handler in order; the source
// records each event once per tap with that handler's swallow answer. It
// records the combinations it was asked to keep from the application and can
// fail to open with a given text. While its keeping is paused, nothing is
// swallowed and no combination is kept.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_source.h"

namespace talvero::platform::fake {

struct HandledKeyEvent {
  KeyEvent event;
  bool swallowed = false;

  bool operator==(const HandledKeyEvent&) const = default;
};

class FakeKeySource final : public KeySource {
 public:
  util::Result<std::unique_ptr<KeyTap>> open_tap() override;
  void pause_keeping(bool paused) override;

  // Later opens fail with `error_text`; none lets them succeed again.
  void fail_open(std::optional<std::string> error_text);
  // Reaches every open tap; while none is open, the event waits for the
  // next tap to open, so a push cannot race a thread that opens its tap.
  void push(const KeyEvent& event);
  // Waits until `count` events were handled in all (over every tap), or
  // `timeout` passed; answers whether they were.
  bool wait_handled(std::size_t count, std::chrono::milliseconds timeout) const;
  std::vector<HandledKeyEvent> handled() const;
  // The combinations the taps keep from the application now: the last ones
  // a tap was asked to keep, none while paused.
  std::vector<SwallowedKey> swallowed_keys() const;
  std::size_t open_taps() const;

  // Shared with the taps it opens.
  struct Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::optional<std::string> open_failure;
    // The events each open tap has yet to hand on, by tap number.
    std::map<std::uint64_t, std::deque<KeyEvent>> pending;
    std::deque<KeyEvent> waiting_for_a_tap;
    // Taps whose waker was called since their last wait.
    std::set<std::uint64_t> woken;
    std::uint64_t next_tap = 0;
    std::vector<HandledKeyEvent> handled;
    std::vector<SwallowedKey> swallowed;
    bool keeping_paused = false;
  };

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace talvero::platform::fake
