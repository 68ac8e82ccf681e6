#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "speech/argmax.h"
#include "speech/token_spacing.h"

namespace talvero::speech {
namespace {

TEST(CleanTokenSpacing, Table) {
  struct Case {
    const char* joined;
    const char* expected;
  };
  const Case cases[] = {
      {" hello, world", "hello, world"},
      {"a  b", "a b"},
      {"hello ", "hello"},
      {" Hello , world .", "Hello, world."},
      {"  two", " two"},  // the first rule takes one leading space; the next stands before a word
      {"caf\u00e9 \u00fcber", "caf\u00e9 \u00fcber"},  // a non-ASCII word keeps its space
      {"x \u043c\u0438\u0440", "x \u043c\u0438\u0440"},
      {"a\u00a0b", "a b"},          // any white space before a word becomes a plain space
      {"", ""},
      // A combining mark or a joiner after white space is a word character too.
      {"a \u0301b", "a \u0301b"},
      {"a  \u0301", "a \u0301"},
      {"a \u200db", "a \u200db"},
      {"\u0301 \u200d", "\u0301 \u200d"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_token_spacing(c.joined), c.expected) << c.joined;
}

TEST(Argmax, ParakeetTakesTheHighestIndexOnTiesAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(argmax_last_on_ties(std::vector<float>{1, 3, 3, 2}), 2u);
  EXPECT_EQ(argmax_last_on_ties(std::vector<float>{nan, 5, 1}), 1u);
  EXPECT_EQ(argmax_last_on_ties(std::vector<float>{5, nan, 1, 0}), 2u);
  EXPECT_EQ(argmax_last_on_ties(std::vector<float>{}), std::nullopt);
}

TEST(Argmax, CanaryTakesTheLowestIndexAndNaNNeverWins) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(argmax_first_strict(std::vector<float>{1, 3, 3, 2}), 1u);
  EXPECT_EQ(argmax_first_strict(std::vector<float>{nan, 5, nan, 1}), 1u);
  EXPECT_EQ(argmax_first_strict(std::vector<float>{-inf, -inf}), 0u);
  EXPECT_EQ(argmax_first_strict(std::vector<float>{nan, nan}), 0u);
}

}  // namespace
}  // namespace talvero::speech
