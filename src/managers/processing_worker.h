#pragma once
// The blocking worker that runs processing jobs, one at a time, off the
// caller's thread. At most one job exists at a time (a start is refused while
// one runs), so a single thread is enough. Destruction finishes the queued
// jobs and joins the thread. Queued jobs hold the application, which owns the
// worker, weakly; a running job holds it, so the worker may be destroyed on
// its own thread, and then lets the thread end by itself.

#include <functional>
#include <thread>

#include "util/channel.h"

namespace talvero::managers {

class ProcessingWorker {
 public:
  ProcessingWorker();
  ~ProcessingWorker();
  ProcessingWorker(const ProcessingWorker&) = delete;
  ProcessingWorker& operator=(const ProcessingWorker&) = delete;

  // Queues the job without waiting for it. False once the worker is gone.
  bool submit(std::function<void()> job);

 private:
  util::Sender<std::function<void()>> sender_;
  std::thread thread_;
};

}  // namespace talvero::managers
