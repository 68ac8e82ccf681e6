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
  if (thread_.joinable()) thread_.join();
}

bool ProcessingWorker::submit(std::function<void()> job) { return sender_.send(std::move(job)); }

}  // namespace talvero::managers
