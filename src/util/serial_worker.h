#pragma once
// A thread of its own that runs queued jobs one at a time, in the order they
// were queued, off the caller's thread. Each job runs guarded. Destruction
// finishes the queued jobs and joins the thread; when the last owner lets go
// from inside a job (a job may hold its owner), the thread owns all it still
// uses and ends by itself once the queue is empty.

#include <functional>
#include <string>
#include <thread>

#include "util/channel.h"

namespace talvero::util {

class SerialWorker {
 public:
  // `tag` names the jobs in the log line of a fault.
  explicit SerialWorker(std::string tag);
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues the job without waiting for it. False once the worker is gone.
  bool submit(std::function<void()> job);

 private:
  Sender<std::function<void()>> sender_;
  std::thread thread_;
};

}  // namespace talvero::util
