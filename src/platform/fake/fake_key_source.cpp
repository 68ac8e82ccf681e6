/*
 * Passes pushed events to open taps through one queue per tap, all in a Shared state under one
 * mutex and one condition variable. push() appends to the queues, run_slice() drains its own tap's
 * queue through the handler and logs each answer, and wait_handled() waits on that log. Taps and
 * wakers share ownership of the state, so it outlives the source while one of them is left.
 */
#include "platform/fake/fake_key_source.h"

#include <utility>

namespace talvero::platform::fake {

namespace {

class FakeKeyTap final : public KeyTap {
 public:
  explicit FakeKeyTap(std::shared_ptr<FakeKeySource::Shared> shared) : shared_(std::move(shared)) {
    std::lock_guard lock(shared_->mutex);
    id_ = shared_->next_tap++;
    // The first tap to open takes all events pushed while none was open; the exchange leaves that
    // queue empty, so a second tap starts with nothing.
    shared_->pending[id_] = std::exchange(shared_->waiting_for_a_tap, {});
  }
  ~FakeKeyTap() override {
    std::lock_guard lock(shared_->mutex);
    // Events this tap has not handed on yet are lost with its queue.
    shared_->pending.erase(id_);
    shared_->woken.erase(id_);
    shared_->changed.notify_all();
  }
  FakeKeyTap(const FakeKeyTap&) = delete;
  FakeKeyTap& operator=(const FakeKeyTap&) = delete;

  void run_slice(std::chrono::milliseconds slice, const KeyEventHandler& handler) override {
    std::unique_lock lock(shared_->mutex);
    // A map entry stays put while other taps open and close; only this tap removes its own.
    std::deque<KeyEvent>& queue = shared_->pending.at(id_);
    // A waker called before the wait began also counts, as its mark stays in woken until a slice
    // takes it.
    auto ready = [&] { return !queue.empty() || shared_->woken.contains(id_); };
    if (slice == kUntilWoken) {
      shared_->changed.wait(lock, ready);
    } else if (!shared_->changed.wait_for(lock, slice, ready)) {
      return;
    }
    // Cleared before the drain, so a wake-up that comes while a handler runs is kept for the next
    // slice.
    shared_->woken.erase(id_);
    // Events pushed while the handler runs are handed on in this same call, which can thus outlast
    // its slice.
    while (!queue.empty()) {
      KeyEvent event = queue.front();
      queue.pop_front();
      // The handler runs unlocked, as a real tap's callback would.
      lock.unlock();
      bool swallowed = handler(event);
      lock.lock();
      // The pause is read after the handler returns, so pausing while it runs already turns its
      // answer into not swallowed.
      shared_->handled.push_back({event, swallowed && !shared_->keeping_paused});
      shared_->changed.notify_all();
    }
  }

  TapWaker waker() override {
    return [shared = shared_, id = id_] {
      std::lock_guard lock(shared->mutex);
      // A waker may outlive its tap; without this test it would leave a mark under a number that
      // no later tap gets.
      if (shared->pending.contains(id)) shared->woken.insert(id);
      shared->changed.notify_all();
    };
  }

  void set_swallowed(std::vector<SwallowedKey> keys) override {
    std::lock_guard lock(shared_->mutex);
    shared_->swallowed = std::move(keys);
  }

 private:
  std::shared_ptr<FakeKeySource::Shared> shared_;
  std::uint64_t id_ = 0;
};

}  // namespace

util::Result<std::unique_ptr<KeyTap>> FakeKeySource::open_tap() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->open_failure) return util::fail(*shared_->open_failure);
  }
  // The lock must be released by now, as the tap's constructor takes the same mutex.
  return std::unique_ptr<KeyTap>(std::make_unique<FakeKeyTap>(shared_));
}

void FakeKeySource::pause_keeping(bool paused) {
  std::lock_guard lock(shared_->mutex);
  shared_->keeping_paused = paused;
}

void FakeKeySource::fail_open(std::optional<std::string> error_text) {
  std::lock_guard lock(shared_->mutex);
  shared_->open_failure = std::move(error_text);
}

void FakeKeySource::push(const KeyEvent& event) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->pending.empty()) shared_->waiting_for_a_tap.push_back(event);
  // One push to two open taps ends as two entries in handled, and wait_handled counts both.
  for (auto& [tap, queue] : shared_->pending) queue.push_back(event);
  shared_->changed.notify_all();
}

bool FakeKeySource::wait_handled(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] { return shared_->handled.size() >= count; });
}

std::vector<HandledKeyEvent> FakeKeySource::handled() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->handled;
}

std::vector<SwallowedKey> FakeKeySource::swallowed_keys() const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->keeping_paused) return {};
  return shared_->swallowed;
}

std::size_t FakeKeySource::open_taps() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->pending.size();
}

}  // namespace talvero::platform::fake
