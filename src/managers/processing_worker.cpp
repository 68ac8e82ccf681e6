#include "managers/processing_worker.h"

#include "util/guard.h"

namespace talvero::managers {

ProcessingWorker::ProcessingWorker() {
  auto [sender, receiver] = util::make_channel<std::function<void()>>();
  sender_ = std::move(sender);
  thread_ = std::thread([receiver = std::move(receiver)]() mutable {
    while (auto job = receiver.recv()) (void)util::guarded("processing job", *job);
  });
}

ProcessingWorker::~ProcessingWorker() {
  sender_.reset();
  if (!thread_.joinable()) return;
  // A job holds the application, so the last reference to this worker can
  // be dropped by a job on the worker's own thread. Joining there would fail
  // (a thread cannot join itself); the thread owns everything it still uses
  // and ends by itself once the queue is empty.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool ProcessingWorker::submit(std::function<void()> job) { return sender_.send(std::move(job)); }

}  // namespace talvero::managers
