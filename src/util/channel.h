#pragma once
// Channels between threads: `make_channel<T>()` is unbounded, `make_channel<T>(N)`
// has N slots (a send waits while they are full; a `try_send` drops the value
// instead, for senders that must never wait, such as an audio callback). The
// channel closes for the receiver once the last sender is gone; a send fails
// once the receiver is gone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace talvero::util {

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {
    attach();
  }
  Sender(const Sender& other) : shared_(other.shared_) { attach(); }
  Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { reset(); }

  // False when the receiver is gone (the value is dropped) or the sender is empty.
  bool send(T value) {
    if (!shared_) return false;
    std::unique_lock lock(shared_->mutex);
    shared_->writable.wait(lock, [&] {
      return !shared_->receiver_alive || shared_->capacity == 0 ||
             shared_->queue.size() < shared_->capacity;
    });
    if (!shared_->receiver_alive) return false;
    shared_->queue.push_back(std::move(value));
    shared_->readable.notify_one();
    return true;
  }

  // Never waits. False when the receiver is gone, every slot is taken or the
  // sender is empty; the value is then dropped.
  bool try_send(T value) {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    if (!shared_->receiver_alive) return false;
    if (shared_->capacity != 0 && shared_->queue.size() >= shared_->capacity) return false;
    shared_->queue.push_back(std::move(value));
    shared_->readable.notify_one();
    return true;
  }

  // Drops this sender; the channel closes when it was the last one.
  void reset() {
    if (!shared_) return;
    {
      std::lock_guard lock(shared_->mutex);
      if (--shared_->senders == 0) shared_->readable.notify_all();
    }
    shared_.reset();
  }

  explicit operator bool() const { return shared_ != nullptr; }

 private:
  void attach() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

enum class RecvStatus { Value, Timeout, Closed };

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this == &other) return *this;
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits for a value; none once the channel is closed and drained.
  std::optional<T> recv() {
    if (!shared_) return std::nullopt;
    std::unique_lock lock(shared_->mutex);
    shared_->readable.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    return pop_locked();
  }

  // Waits at most `timeout`; `status` tells whether a value came, time ran out or the channel closed.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout, RecvStatus* status = nullptr) {
    if (!shared_) return set(status, RecvStatus::Closed), std::nullopt;
    std::unique_lock lock(shared_->mutex);
    bool ready = shared_->readable.wait_for(
        lock, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (!ready) return set(status, RecvStatus::Timeout), std::nullopt;
    auto value = pop_locked();
    set(status, value ? RecvStatus::Value : RecvStatus::Closed);
    return value;
  }

  std::optional<T> try_recv(RecvStatus* status = nullptr) {
    if (!shared_) return set(status, RecvStatus::Closed), std::nullopt;
    std::lock_guard lock(shared_->mutex);
    if (shared_->queue.empty()) {
      set(status, shared_->senders == 0 ? RecvStatus::Closed : RecvStatus::Timeout);
      return std::nullopt;
    }
    set(status, RecvStatus::Value);
    return pop_locked();
  }

  explicit operator bool() const { return shared_ != nullptr; }

 private:
  static void set(RecvStatus* status, RecvStatus value) {
    if (status) *status = value;
  }

  std::optional<T> pop_locked() {
    if (shared_->queue.empty()) return std::nullopt;
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    shared_->writable.notify_one();
    return value;
  }

  void close() {
    if (!shared_) return;
    // Values still queued are destroyed after the lock is released: a value may
    // own a Sender of this very channel, whose reset() takes the same mutex.
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      dropped.swap(shared_->queue);
      shared_->writable.notify_all();
    }
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// capacity 0: unbounded; capacity N: a send waits while N values are queued.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  shared->capacity = capacity;
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace talvero::util
