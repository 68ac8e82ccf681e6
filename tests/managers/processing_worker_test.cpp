/*
 * Checks that destroying a worker still runs the jobs it accepted.
 */
#include "managers/processing_worker.h"

#include <gtest/gtest.h>

namespace talvero::managers {
namespace {

TEST(ProcessingWorker, DestructionRunsTheQueuedJobs) {
  // Outlives the worker, because queued jobs may write here during its destruction.
  int runs = 0;
  {
    ProcessingWorker worker;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(worker.submit([&runs] { ++runs; }));
  }
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace talvero::managers
