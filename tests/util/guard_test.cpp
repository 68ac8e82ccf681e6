#include "util/guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace talvero::util {
namespace {

TEST(Guarded, AnswersTheFaultsTextAndPassesResultsThrough) {
  auto from_exception = guarded("test", []() -> int { throw std::runtime_error("disk on fire"); });
  ASSERT_FALSE(from_exception.ok());
  EXPECT_EQ(from_exception.error(), "disk on fire");

  auto from_other = guarded("test", [] { throw 42; });
  ASSERT_FALSE(from_other.ok());
  EXPECT_EQ(from_other.error(), "unknown panic");

  EXPECT_EQ(guarded("test", [] { return 5; }).value(), 5);
  EXPECT_TRUE(guarded("test", [] {}).ok());
  // A function that answers a Result keeps its own error, not a nested one.
  Result<std::string> own = guarded("test", []() -> Result<std::string> { return fail("refused"); });
  ASSERT_FALSE(own.ok());
  EXPECT_EQ(own.error(), "refused");
}

}  // namespace
}  // namespace talvero::util
