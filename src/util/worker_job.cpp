#include "util/worker_job.h"

#include <system_error>
#include <utility>

namespace talvero::util {

WorkerJob::WorkerJob(std::function<void()> job, std::function<void()> on_done)
    : job_(std::move(job)), on_done_(std::move(on_done)) {
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    work();
  }
}

WorkerJob::~WorkerJob() {
  if (thread_.joinable()) thread_.join();
}

void WorkerJob::work() {
  try {
    job_();
  } catch (...) {
    fault_ = std::current_exception();
  }
  on_done_();
}

void WorkerJob::finish() {
  if (thread_.joinable()) thread_.join();
  if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
}

}  // namespace talvero::util
