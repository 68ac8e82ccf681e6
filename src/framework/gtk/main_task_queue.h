#pragma once
// The FIFO of tasks and timers for the main thread, run by the default GLib
// main context. Any thread may post; tasks run one per loop iteration, in the
// order they were posted. Once closed, posts are refused; whatever was still
// waiting is dropped on the main thread, so anyone waiting for a dropped task
// learns that it will never run.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <glib.h>

namespace talvero::framework::gtk {

class MainTaskQueue {
 public:
  MainTaskQueue() = default;
  ~MainTaskQueue();
  MainTaskQueue(const MainTaskQueue&) = delete;
  MainTaskQueue& operator=(const MainTaskQueue&) = delete;

  bool post(std::function<void()> task);
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Refuses every later post (any thread).
  void close();
  // Drops the tasks and timers still waiting (main thread).
  void drop_pending();

 private:
  struct Timer {
    MainTaskQueue* owner = nullptr;
    std::uint64_t id = 0;
    guint source = 0;
    std::function<void()> task;
  };

  static gboolean run_next(gpointer self);
  static gboolean fire_timer(gpointer timer);

  std::mutex mutex_;
  bool closed_ = false;
  std::deque<std::function<void()>> tasks_;
  guint idle_source_ = 0;
  std::map<std::uint64_t, std::unique_ptr<Timer>> timers_;
  std::uint64_t next_timer_id_ = 0;
};

}  // namespace talvero::framework::gtk
