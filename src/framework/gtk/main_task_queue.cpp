#include "framework/gtk/main_task_queue.h"

#include <algorithm>
#include <utility>

#include "util/guard.h"

namespace talvero::framework::gtk {

MainTaskQueue::~MainTaskQueue() {
  close();
  drop_pending();
}

// GLib sources are attached while the mutex is held, so a concurrent
// drop_pending never misses one; GLib does not hold its own lock while a
// callback runs, so this cannot deadlock with run_next.
bool MainTaskQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  if (idle_source_ == 0) {
    idle_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainTaskQueue::run_next, this, nullptr);
  }
  return true;
}

bool MainTaskQueue::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  auto timer = std::make_unique<Timer>();
  timer->owner = this;
  timer->id = ++next_timer_id_;
  timer->task = std::move(task);
  auto interval = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
  timer->source = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, &MainTaskQueue::fire_timer,
                                     timer.get(), nullptr);
  timers_[timer->id] = std::move(timer);
  return true;
}

void MainTaskQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void MainTaskQueue::drop_pending() {
  std::deque<std::function<void()>> tasks;
  std::map<std::uint64_t, std::unique_ptr<Timer>> timers;
  {
    std::lock_guard lock(mutex_);
    if (idle_source_ != 0) g_source_remove(std::exchange(idle_source_, 0));
    for (auto& [id, timer] : timers_) g_source_remove(timer->source);
    tasks.swap(tasks_);
    timers.swap(timers_);
  }
  // Destroyed outside the lock: a dropped task may own things that post.
}

gboolean MainTaskQueue::run_next(gpointer self) {
  auto* queue = static_cast<MainTaskQueue*>(self);
  std::function<void()> task;
  bool more = false;
  {
    std::lock_guard lock(queue->mutex_);
    if (queue->tasks_.empty()) {
      queue->idle_source_ = 0;
      return G_SOURCE_REMOVE;
    }
    task = std::move(queue->tasks_.front());
    queue->tasks_.pop_front();
    more = !queue->tasks_.empty();
    if (!more) queue->idle_source_ = 0;
  }
  // An exception must not cross GLib's C frames: it would end the process.
  (void)util::guarded("main-thread task", task);
  return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean MainTaskQueue::fire_timer(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  auto* queue = timer->owner;
  std::unique_ptr<Timer> owned;
  {
    std::lock_guard lock(queue->mutex_);
    auto found = queue->timers_.find(timer->id);
    if (found == queue->timers_.end()) return G_SOURCE_REMOVE;
    owned = std::move(found->second);
    queue->timers_.erase(found);
  }
  (void)util::guarded("main-thread timer", owned->task);
  return G_SOURCE_REMOVE;
}

}  // namespace talvero::framework::gtk
