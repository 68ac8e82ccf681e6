/*
 * Pins how the vocabulary files of the two models become token tables. The Parakeet parser skips
 * malformed lines and puts the texts in a list indexed by id, while the Canary parser stops at a
 * malformed line with an error that names it and keeps maps in both directions. Each refuses a
 * vocabulary without its special token, `<blk>` or `<|endoftext|>`. The texts are parsed from
 * memory, and the read functions are used just for the missing-file errors.
 */
#include <gtest/gtest.h>

#include "speech/canary_vocabulary.h"
#include "speech/parakeet_vocabulary.h"
#include "speech/vocabulary_text.h"
#include "speech_test_support.h"
#include "support/temp_home.h"

namespace talvero::speech {
namespace {

// Markers are replaced one for one, with no merging or trimming: two markers stay two spaces.
TEST(ReplaceWordMarkers, EveryMarkerBecomesOneSpace) {
  EXPECT_EQ(replace_word_markers("\u2581hello"), " hello");
  EXPECT_EQ(replace_word_markers("\u2581\u2581"), "  ");
  EXPECT_EQ(replace_word_markers("hello,"), "hello,");
  EXPECT_EQ(replace_word_markers("a\u2581b\u2581"), "a b ");
}

TEST(ParakeetVocabulary, GapsSkipsAndBlank) {
  auto vocabulary = parse_parakeet_vocabulary(
      "\u2581hello 1\r\n"
      "<blk> 4   \n"       // trailing white space is trimmed
      "bad -3\n"           // not an unsigned id: skipped
      "lonely\n"           // one piece: skipped
      "two  2\n"           // a double space makes the id piece empty: skipped
      "plus +2 extra\n"    // '+' allowed, later pieces ignored
      "\u2581hi 1\n");     // a later line wins
  ASSERT_TRUE(vocabulary.ok()) << vocabulary.error().display();
  EXPECT_EQ(vocabulary.value().blank_id, 4u);
  // The highest id, 4, gives the list five places. Ids 0 and 3 have no usable line and stay empty
  // texts, and id 2 belongs to "plus" because the line "two  2" was skipped.
  EXPECT_EQ(vocabulary.value().tokens, (std::vector<std::string>{"", " hi", "plus", "", "<blk>"}));
}

TEST(ParakeetVocabulary, MissingBlankIsAnIoErrorWithoutPrefix) {
  auto vocabulary = parse_parakeet_vocabulary("\u2581hello 1\n");
  ASSERT_FALSE(vocabulary.ok());
  EXPECT_EQ(vocabulary.error().kind(), EngineError::Kind::Io);
  EXPECT_EQ(vocabulary.error().display(), "Missing <blk> token in vocabulary");
}

// An id this large would size the token list at gigabytes.
TEST(ParakeetVocabulary, HugeIdFailsInsteadOfAllocating) {
  // `<blk>` is present, so the id alone causes the failure; 10000001 is the first value above the
  // limit.
  auto vocabulary = parse_parakeet_vocabulary("<blk> 0\nx 10000001\n");
  ASSERT_FALSE(vocabulary.ok());
  EXPECT_EQ(vocabulary.error().display(), "Vocabulary id 10000001 is above the limit of 10000000");
}

TEST(ParakeetVocabulary, UnreadableFileShowsTheSystemText) {
  auto vocabulary = read_parakeet_vocabulary(talvero::testing::make_temp_dir("no-vocab") / "vocab.txt");
  ASSERT_FALSE(vocabulary.ok());
  EXPECT_EQ(vocabulary.error().display(), "No such file or directory (os error 2)");
}

TEST(CanaryVocabulary, TokensWithSpacesAndSignedIds) {
  // The id is what follows the last space of the trimmed line, so "hello world 42" gives the token
  // "hello world". The blank first line is skipped. "again" takes over the text of id 3, but the
  // end-of-text id stays 3 because it is found by its token.
  auto vocabulary = parse_canary_vocabulary(
      "\n"
      "  hello world 42  \r\n"
      "minus -3\n"
      "<|endoftext|> 3\n"
      "again +3\n");
  ASSERT_TRUE(vocabulary.ok()) << vocabulary.error().display();
  const auto& v = vocabulary.value();
  EXPECT_EQ(v.token_ids.at("hello world"), 42);
  EXPECT_EQ(v.token_ids.at("minus"), -3);
  EXPECT_EQ(v.token_texts.at(3), "again");  // the last entry for an id wins
  EXPECT_EQ(v.end_of_text_id, 3);
  EXPECT_FALSE(v.inverse_normalisation);
}

TEST(CanaryVocabulary, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"a 1\n42\n", "config error: Invalid vocab line 2: missing space separator"},
      {"a 1\n\nb x1\n", "config error: Invalid token ID on line 3: invalid digit found in string"},
      {"a +\n", "config error: Invalid token ID on line 1: invalid digit found in string"},
      {"a 9223372036854775808\n", "config error: Invalid token ID on line 1: number too large to fit in target type"},
      {"a -9223372036854775809\n",
       "config error: Invalid token ID on line 1: number too small to fit in target type"},
      {"a 1\n", "config error: Vocabulary missing required <|endoftext|> token"},
      {"", "config error: Vocabulary missing required <|endoftext|> token"},
  };
  for (const auto& c : cases) {
    auto vocabulary = parse_canary_vocabulary(c.text);
    ASSERT_FALSE(vocabulary.ok()) << c.text;
    EXPECT_EQ(vocabulary.error().display(), c.error);
  }
  // No line above leaves the id piece empty, so that error is checked on the number parser
  // directly.
  EXPECT_EQ(parse_signed_id("").error(), "cannot parse integer from empty string");
}

TEST(CanaryVocabulary, InverseNormalisationFromTenThousandEntries) {
  // The end-of-text line counts as an entry: for 9999 the loop adds ids 1 to 9998. No id repeats,
  // so lines and distinct ids agree.
  for (int entries : {9999, 10000}) {
    std::string text = "<|endoftext|> 0\n";
    for (int i = 1; i < entries; ++i) text += "t" + std::to_string(i) + " " + std::to_string(i) + "\n";
    auto vocabulary = parse_canary_vocabulary(text);
    ASSERT_TRUE(vocabulary.ok());
    EXPECT_EQ(vocabulary.value().inverse_normalisation, entries == 10000);
  }
}

TEST(CanaryVocabulary, UnreadableFileIsAConfigError) {
  auto vocabulary = read_canary_vocabulary(talvero::testing::make_temp_dir("no-vocab") / "vocab.txt");
  ASSERT_FALSE(vocabulary.ok());
  EXPECT_EQ(vocabulary.error().display(), "config error: Failed to read vocab file: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace talvero::speech
