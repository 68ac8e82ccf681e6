#include "util/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

namespace talvero::util {
namespace {

std::string utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

TEST(TrimWhiteSpace, EveryWhiteSpaceCharacterIsTrimmed) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                            0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                            0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                            0x3000};
  for (char32_t cp : white) {
    const std::string w = utf8(cp);
    EXPECT_EQ(trim_white_space(w + "a b" + w + w), "a b") << std::hex << static_cast<unsigned>(cp);
    EXPECT_TRUE(is_blank(w + w)) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(TrimWhiteSpace, NonWhiteCharactersStay) {
  // Zero-width space, Mongolian vowel separator (no longer White_Space), BOM, word joiner.
  const char32_t kept[] = {0x200B, 0x180E, 0xFEFF, 0x2060};
  for (char32_t cp : kept) {
    const std::string c = utf8(cp);
    EXPECT_EQ(trim_white_space(" " + c + " "), c) << std::hex << static_cast<unsigned>(cp);
    EXPECT_FALSE(is_blank(c));
  }
}

TEST(TrimWhiteSpace, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"a", "a"},
      {"  Foo  ", "Foo"},
      {"\t\n x \r\n", "x"},
      {"\xE3\x80\x80" "\xE6\xBC\xA2\xE5\xAD\x97" "\xE3\x80\x80", "\xE6\xBC\xA2\xE5\xAD\x97"},  // U+3000 around 漢字
      {" \xC2\x85 mid\xC2\xA0" "dle \xC2\x85", "mid\xC2\xA0" "dle"},                      // inner NBSP stays
      {" \xff ", "\xff"},                                                                 // an invalid byte is kept
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out);
  EXPECT_TRUE(is_blank(""));
  EXPECT_FALSE(is_blank(" x "));
}

TEST(IsWhiteSpace, MatchesIcuWhiteSpaceProperty) {
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    ASSERT_EQ(is_white_space(static_cast<char32_t>(cp)), u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE) != 0)
        << std::hex << cp;
  }
}

TEST(ToLowerFull, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"Hello WORLD 123", "hello world 123"},
      {"I", "i"},                                         // root locale: no Turkish dotless i
      {"\xC4\xB0", "i\xCC\x87"},                          // İ → i + combining dot above
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ → οδος
      {"\xCE\xA3\xCE\x91 \xCE\xA3", "\xCF\x83\xCE\xB1 \xCF\x83"},                // ΣΑ Σ → σα σ
      {"\xCE\x91\xCE\xA3 \xCE\x91", "\xCE\xB1\xCF\x82 \xCE\xB1"},                // ΑΣ Α → ας α
      {"\xCE\x9F\xCE\xA3.", "\xCE\xBF\xCF\x82."},                                // ΟΣ. → ος.
      {"\xC3\x9F", "\xC3\x9F"},                                                  // ß unchanged
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                              // ẞ → ß
      {"\xC3\x84pfel", "\xC3\xA4pfel"},                                          // Äpfel
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                  // Deseret 𐐀 → 𐐨
      {"A\xff" "B", "a\xEF\xBF\xBD" "b"},                                        // bad byte → U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.in), c.out) << c.in;
}

TEST(CountChars, InvalidBytesCountOneEach) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars("\xC3\xA9\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(count_chars("a\xff\xC3"), 3u);
  EXPECT_EQ(count_chars("\xE2\x82"), 2u);  // truncated sequence: two bad bytes
}

TEST(IsValidUtf8, Table) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("a\xC3\xA9\xEF\xBF\xBD\xF4\x8F\xBF\xBF"));
  const char* invalid[] = {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80",
                           "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3", "\xF0\x9F\x98"};
  for (const char* text : invalid) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

// One U+FFFD for each maximal subpart of an ill-formed sequence, not one per byte.
TEST(ToUtf8Lossy, OneReplacementPerMaximalSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xE2\x82" "b", "a" + r + "b"},              // truncated 3-byte sequence
      {"\xF0\x9F\x98" "!", r + "!"},                 // truncated 4-byte sequence
      {"\xF0\x9F\x98", r},                           // ... at the end
      {"\xFF\xFE", r + r},                           // bytes that never start a sequence
      {"\xC0\xAF", r + r},                           // overlong lead
      {"\xED\xA0\x80", r + r + r},                   // surrogate: ED then two stray bytes
      {"\xE0\x80\x80", r + r + r},                   // overlong: E0 takes no 80
      {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},  // a broken sequence before a whole one
      {"\x80\x80x", r + r + "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << c.bytes;
}

TEST(AsciiLower, OnlyAsciiLettersChange) {
  EXPECT_EQ(ascii_lower("Content-Type: TEXT/Plain; \xC3\x84"), "content-type: text/plain; \xC3\x84");
}

}  // namespace
}  // namespace talvero::util
