#include "util/clip_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace talvero::util {
namespace {

TEST(ClipUtf8, KeepsWholeCharactersAndMarksTheCut) {
  struct Case {
    std::string text;
    std::size_t max_bytes;
    std::string clipped;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abc\xE2\x80\xA6"},
      {"ab\xC3\xA9xyz", 6, "ab\xE2\x80\xA6"},  // é would end at byte 4 of the 3 left
      {"a\xC3\xA9xyzw", 6, "a\xC3\xA9\xE2\x80\xA6"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 6, "\xE2\x80\xA6"},
      {"a\xff" "bcdef", 6, "a\xff" "b\xE2\x80\xA6"},  // an invalid byte is one unit
  };
  for (const auto& c : cases) EXPECT_EQ(clip_utf8(c.text, c.max_bytes), c.clipped) << c.text;
}

}  // namespace
}  // namespace talvero::util
