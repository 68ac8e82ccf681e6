#include "util/launch_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace talvero::util {
namespace {

// What run_program hands to tar: the process's environment without what the
// process set for itself (this test binary started without it).
TEST(LaunchEnvironment, LeavesOutWhatTheProcessSetForItself) {
  ASSERT_EQ(std::getenv("ORT_DISABLE_TELEMETRY"), nullptr) << "the test must start without it";
  ASSERT_TRUE(set_process_only_variables());
  ASSERT_STREQ(std::getenv("ORT_DISABLE_TELEMETRY"), "1");
  ASSERT_EQ(::setenv("TLV_TEST_MARKER", "kept", 1), 0);

  const auto environment = launch_environment();
  auto has = [&](std::string_view prefix) {
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& entry) { return entry.starts_with(prefix); });
  };
  EXPECT_TRUE(has("TLV_TEST_MARKER=kept"));
  EXPECT_FALSE(has("ORT_DISABLE_TELEMETRY="));
  ::unsetenv("TLV_TEST_MARKER");
}

}  // namespace
}  // namespace talvero::util
