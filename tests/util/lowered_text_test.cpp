#include "util/lowered_text.h"

#include <gtest/gtest.h>

#include "util/unicode.h"

namespace talvero::util {
namespace {

TEST(LoweredText, SameTextAsTheFullMapping) {
  for (const char* text : {"", "Hello WORLD", "\xC4\xB0stanbul", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",
                           "Stra\xC3\x9F" "e \xE1\xBA\x9E"}) {
    EXPECT_EQ(LoweredText(text).text(), to_lower_full(text)) << text;
  }
}

TEST(LoweredText, SpansMapBackOntoTheOriginalCharacters) {
  // "aİB": İ (2 bytes at 1) becomes "i" + U+0307 (3 bytes at 1..4), B (at 3) becomes "b" (at 4).
  const LoweredText lowered("a\xC4\xB0" "B");
  ASSERT_EQ(lowered.text(), "ai\xCC\x87" "b");
  struct Case {
    std::size_t begin, end;
    std::optional<SourceSpan> expected;
  };
  const Case cases[] = {
      {0, 1, SourceSpan{0, 1}},  {1, 4, SourceSpan{1, 3}}, {1, 5, SourceSpan{1, 4}},
      {0, 5, SourceSpan{0, 4}},  {4, 5, SourceSpan{3, 4}}, {1, 2, std::nullopt},  // only the "i" of İ
      {2, 5, std::nullopt},      {3, 3, std::nullopt},     {0, 9, std::nullopt},
  };
  for (const auto& c : cases) {
    auto span = lowered.source_span(c.begin, c.end);
    ASSERT_EQ(span.has_value(), c.expected.has_value()) << c.begin << ".." << c.end;
    if (span) {
      EXPECT_EQ(span->begin, c.expected->begin) << c.begin << ".." << c.end;
      EXPECT_EQ(span->end, c.expected->end) << c.begin << ".." << c.end;
    }
  }
}

TEST(LoweredText, InvalidBytesAreKeptAndMapOneToOne) {
  const LoweredText lowered("A\xff\xC3 B");
  EXPECT_EQ(lowered.text(), "a\xff\xC3 b");
  auto span = lowered.source_span(1, 4);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->begin, 1u);
  EXPECT_EQ(span->end, 4u);
}

}  // namespace
}  // namespace talvero::util
