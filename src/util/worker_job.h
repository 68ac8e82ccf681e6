#pragma once
// One blocking job on a thread of its own while the thread that started it
// keeps its event loop going: `on_done` (on the worker) tells that loop the
// job has ended, and `finish` joins it and hands on what it threw.

#include <exception>
#include <functional>
#include <thread>

namespace talvero::util {

class WorkerJob {
 public:
  // Without a thread to spare, `job` and `on_done` run here and now.
  WorkerJob(std::function<void()> job, std::function<void()> on_done);
  ~WorkerJob();
  WorkerJob(const WorkerJob&) = delete;
  WorkerJob& operator=(const WorkerJob&) = delete;

  // Waits for the job; rethrows what it threw.
  void finish();

 private:
  void work();

  std::function<void()> job_;
  std::function<void()> on_done_;
  std::exception_ptr fault_;
  std::thread thread_;
};

}  // namespace talvero::util
