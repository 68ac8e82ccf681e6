#pragma once
// The bounded queue from the capture callback to the level meter. Sending
// never blocks: a full queue, or one whose receiver is gone, drops the chunk.
// The receiver waits; it learns that the queue is closed once every sender
// is gone (and the queued chunks are taken).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace talvero::managers {

using Chunk = std::vector<float>;

class ChunkQueue {
 public:
  explicit ChunkQueue(std::size_t capacity) : capacity_(capacity) {}

  bool try_send(Chunk chunk) {
    std::lock_guard lock(mutex_);
    if (!receiver_alive_ || queue_.size() >= capacity_) return false;
    queue_.push_back(std::move(chunk));
    readable_.notify_one();
    return true;
  }

  // None once closed and drained.
  std::optional<Chunk> recv() {
    std::unique_lock lock(mutex_);
    readable_.wait(lock, [&] { return !queue_.empty() || senders_ == 0; });
    if (queue_.empty()) return std::nullopt;
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    return chunk;
  }

  void add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
  }
  void remove_sender() {
    std::lock_guard lock(mutex_);
    if (--senders_ == 0) readable_.notify_all();
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_alive_ = false;
    queue_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable readable_;
  std::deque<Chunk> queue_;
  std::size_t capacity_;
  std::size_t senders_ = 0;
  bool receiver_alive_ = true;
};

// The sending end; dropping the last one closes the queue.
class ChunkSender {
 public:
  ChunkSender() = default;
  explicit ChunkSender(std::shared_ptr<ChunkQueue> queue) : queue_(std::move(queue)) {
    if (queue_) queue_->add_sender();
  }
  ChunkSender(ChunkSender&& other) noexcept : queue_(std::move(other.queue_)) {}
  ChunkSender& operator=(ChunkSender&& other) noexcept {
    if (this != &other) {
      reset();
      queue_ = std::move(other.queue_);
    }
    return *this;
  }
  ChunkSender(const ChunkSender&) = delete;
  ChunkSender& operator=(const ChunkSender&) = delete;
  ~ChunkSender() { reset(); }

  bool try_send(Chunk chunk) { return queue_ && queue_->try_send(std::move(chunk)); }
  void reset() {
    if (queue_) queue_->remove_sender();
    queue_.reset();
  }

 private:
  std::shared_ptr<ChunkQueue> queue_;
};

// The receiving end; dropping it makes every later send fail.
class ChunkReceiver {
 public:
  explicit ChunkReceiver(std::shared_ptr<ChunkQueue> queue) : queue_(std::move(queue)) {}
  ChunkReceiver(ChunkReceiver&&) noexcept = default;
  ChunkReceiver& operator=(ChunkReceiver&&) = delete;
  ChunkReceiver(const ChunkReceiver&) = delete;
  ChunkReceiver& operator=(const ChunkReceiver&) = delete;
  ~ChunkReceiver() {
    if (queue_) queue_->close_receiver();
  }

  std::optional<Chunk> recv() { return queue_->recv(); }

 private:
  std::shared_ptr<ChunkQueue> queue_;
};

inline std::pair<ChunkSender, ChunkReceiver> make_chunk_queue(std::size_t capacity) {
  auto queue = std::make_shared<ChunkQueue>(capacity);
  return {ChunkSender(queue), ChunkReceiver(queue)};
}

}  // namespace talvero::managers
