/*
 * Checks the dictionary step with tables: the replacement itself, the order in which entries are
 * applied, and the test for a word boundary. The cases show that entries run one after another,
 * longest "from" first, each on the text the previous one left, and that a match counts only
 * between two boundaries. Text beyond ASCII is written as UTF-8 bytes, because positions are byte
 * offsets.
 */
#include "pipeline/processing/dictionary_replacements.h"

#include <gtest/gtest.h>

namespace talvero::pipeline {
namespace {

using util::Json;

Json settings_with(Json dictionary) { return Json{{"dictionary", std::move(dictionary)}}; }

// Makes a well-formed entry; the tests write malformed ones out as plain Json.
Json entry(const char* from, const char* to) { return Json{{"from", from}, {"to", to}}; }

TEST(ApplyDictionary, Table) {
  struct Case {
    const char* name;
    Json dictionary;
    std::string text;
    std::string expected;
  };
  // For the row with equal lengths, both "ab" entries go before the shorter "X": "ab" becomes "X",
  // the second "ab" entry finds nothing, and then "X" becomes "Y". In "aaa aa" the match at byte 0
  // is followed by a letter and is refused, so only the pair at byte 4 is replaced.
  const Case cases[] = {
      {"whole words only", Json::array({entry("gonna", "going to")}), "Gonna go. GONNAGO", "going to go. GONNAGO"},
      {"longer from first, later entries see earlier replacements",
       Json::array({entry("york", "York"), entry("new york", "New York City")}), "i love new york",
       "i love New York City"},
      {"letters beyond ASCII are not word characters", Json::array({entry("caf", "coffee")}), "caf\xC3\xA9",
       "coffee\xC3\xA9"},
      {"letters on both sides", Json::array({entry("ai", "AI")}), "said", "said"},
      {"hyphen is a boundary", Json::array({entry("ai", "AI")}), "ai-based", "AI-based"},
      {"digits are word characters", Json::array({entry("v", "V")}), "v2 v", "v2 V"},
      {"blank to is skipped", Json::array({entry("hello", "  ")}), "hello", "hello"},
      {"blank from is skipped", Json::array({entry(" ", "x")}), "a b", "a b"},
      {"entries are trimmed", Json::array({entry("  teh ", " the ")}), "teh cat", "the cat"},
      {"to keeps its own case", Json::array({entry("IPHONE", "iPhone")}), "my Iphone", "my iPhone"},
      {"equal lengths keep the settings order", Json::array({entry("ab", "X"), entry("X", "Y"), entry("ab", "Z")}),
       "ab", "Y"},
      {"matches do not overlap", Json::array({entry("aa", "b")}), "aaa aa", "aaa b"},
      {"not-replaced match is skipped whole", Json::array({entry("ana", "X")}), "banana ana", "banana X"},
      {"empty text", Json::array({entry("a", "b")}), "", ""},
      // U+0130 lower-cases to two characters; the later match is still
      // replaced at exactly the matched characters.
      {"longer lower-case form before the match", Json::array({entry("foo", "bar")}), "\xC4\xB0 x foo y",
       "\xC4\xB0 x bar y"},
      {"match of a changed character maps back", Json::array({entry("\xC3\xA9t\xC3\xA9", "summer")}),
       "L'\xC3\x89T\xC3\x89 !", "L'summer !"},
      // "i" is only part of the lower-case form of U+0130: no match.
      {"part of one character's expansion", Json::array({entry("i", "j")}), "\xC4\xB0", "\xC4\xB0"},
      {"non-object entries and non-strings are skipped",
       Json::array({1, "x", Json{{"from", 3}, {"to", "y"}}, entry("a", "b")}), "a", "b"},
  };
  // EXPECT_EQ lets the loop go on, so one wrong row does not hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(apply_dictionary(c.text, settings_with(c.dictionary)), c.expected) << c.name;
}

TEST(ApplyDictionary, NoDictionaryLeavesTheText) {
  // The settings themselves may be null or an array, and the dictionary may be a string; each of
  // these counts as having no entries.
  for (const Json& settings : {Json::object(), Json{{"dictionary", "x"}}, Json(nullptr), Json::array()}) {
    EXPECT_EQ(apply_dictionary("Gonna", settings), "Gonna");
  }
}

TEST(SortDictionaryEntries, UntrimmedLengthStableLongestFirst) {
  std::vector<Json> entries{entry("ab", "1"), Json(5), entry(" ab ", "2"), entry("cd", "3"), Json{{"from", 7}}};
  sort_dictionary_entries(entries);
  // " ab " is four bytes with its spaces and goes first. "ab" and "cd" tie at two and keep their
  // order. The number and the entry with a numeric "from" come last, as if their length were zero,
  // also in their old order.
  std::vector<Json> expected{entry(" ab ", "2"), entry("ab", "1"), entry("cd", "3"), Json(5), Json{{"from", 7}}};
  EXPECT_EQ(entries, expected);
}

TEST(IsWordBoundary, Table) {
  struct Case {
    std::string text;
    std::size_t pos;
    bool expected;
  };
  // A position past the end, such as 9 in "ab", is a boundary. Byte 1 of "a1" lies between two
  // word characters and is not, while in "a_" it is, since the underscore is no word character. In
  // the "caf" row, byte 3 begins a letter beyond ASCII, which also ends the word.
  const Case cases[] = {
      {"ab", 0, true}, {"ab", 1, false}, {"ab", 2, true}, {"ab", 9, true},   {"a b", 1, true},
      {"a1", 1, false}, {"a_", 1, true}, {"caf\xC3\xA9", 3, true},           {"\xC3\xA9" "a", 2, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_word_boundary(c.text, c.pos), c.expected) << c.text << " @" << c.pos;
}

}  // namespace
}  // namespace talvero::pipeline
