/*
 * Feeds one thread through a channel whose receiver the thread owns, so the loop does not touch
 * the worker object.
 */
#include "util/serial_worker.h"

#include <utility>

#include "util/guard.h"

namespace talvero::util {

SerialWorker::SerialWorker(std::string tag) {
  auto [sender, receiver] = make_channel<std::function<void()>>();
  sender_ = std::move(sender);
  thread_ = std::thread([receiver = std::move(receiver), tag = std::move(tag)]() mutable {
    while (auto job = receiver.recv()) (void)guarded(tag, *job);
  });
}

SerialWorker::~SerialWorker() {
  // Must precede the join: the loop runs until recv() yields no job.
  sender_.reset();
  if (!thread_.joinable()) return;
  // A thread cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool SerialWorker::submit(std::function<void()> job) { return sender_.send(std::move(job)); }

}  // namespace talvero::util
