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
  // A running job holds the application it locked, so when everything else
  // lets go meanwhile (a quit during a transcription), the job's end drops
  // the last reference on this worker's own thread. A thread cannot join
  // itself; it owns everything it still uses and ends by itself once the
  // queue is empty.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool ProcessingWorker::submit(std::function<void()> job) { return sender_.send(std::move(job)); }

}  // namespace talvero::managers
