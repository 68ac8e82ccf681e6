#pragma once
// The blocking worker that runs processing jobs, one at a time, off the
// caller's thread. At most one job exists at a time (a start is refused while
// one runs), so a single thread is enough. Destruction finishes the queued
// jobs and joins the thread. Queued jobs hold the application, which owns the
// worker, weakly; a running job holds it, so the worker may be destroyed on
// its own thread, and then lets the thread end by itself.

#include <functional>
#include <utility>

#include "util/serial_worker.h"

namespace talvero::managers {

class ProcessingWorker {
 public:
  // Queues the job without waiting for it. False once the worker is gone.
  bool submit(std::function<void()> job) { return worker_.submit(std::move(job)); }

 private:
  util::SerialWorker worker_{"processing job"};
};

}  // namespace talvero::managers
