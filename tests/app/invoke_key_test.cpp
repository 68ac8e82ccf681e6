/*
 * Checks that make_invoke_key gives a key of 64 lowercase hex digits and that a second call gives
 * a different one.
 */
#include "app/invoke_key.h"

#include <gtest/gtest.h>

namespace talvero::app {
namespace {

TEST(MakeInvokeKey, IsSixtyFourHexDigitsFreshEachTime) {
  auto first = make_invoke_key();
  auto second = make_invoke_key();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.value().size(), 64u);
  EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.value(), second.value());
}

}  // namespace
}  // namespace talvero::app
