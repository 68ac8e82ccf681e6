#include "managers/processing_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace talvero::managers {
namespace {

// Sets its promise when it is destroyed.
struct SignalOnDrop {
  explicit SignalOnDrop(std::promise<void>& promise) : promise_(promise) {}
  ~SignalOnDrop() { promise_.set_value(); }
  std::promise<void>& promise_;
};

// The worker's own job may hold the last reference to the worker (a job holds
// the application, which owns the worker): its destruction then runs on the
// worker thread and must not try to join that thread (std::terminate).
TEST(ProcessingWorker, LastReferenceDroppedByItsOwnJobDoesNotJoinItself) {
  std::promise<void> dropped;
  auto worker = std::make_shared<ProcessingWorker>();
  // Captures are destroyed in reverse order: the worker first, then the signal.
  auto job = [signal = std::make_shared<SignalOnDrop>(dropped), keep = worker] {};
  ASSERT_TRUE(worker->submit(std::move(job)));
  worker.reset();
  EXPECT_EQ(dropped.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(ProcessingWorker, DestructionRunsTheQueuedJobs) {
  int runs = 0;
  {
    ProcessingWorker worker;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(worker.submit([&runs] { ++runs; }));
  }
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace talvero::managers
