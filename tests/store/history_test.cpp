/*
 * Checks the rules that turn stored history items into a clean, sorted list, and that `History`
 * holds to them while it is edited. `normalize_history` is the yardstick: it cleans, drops,
 * de-duplicates and sorts a whole list, and `History::add` must end at the same list. `History`
 * also hands out the JSON text of its items, which must match a fresh writing of them after each
 * change. Time comes in as a clock argument and dates the items that have no numeric timestamp.
 */
#include "store/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/clock.h"
#include "util/json.h"

namespace talvero::store {
namespace {

// A manual clock stands still, so two separate normalisations of an undated item give the same
// timestamp and can be compared.
const util::ManualClock kClock;

std::vector<std::string> ids_of(const std::vector<Json>& items) {
  std::vector<std::string> ids;
  for (const Json& item : items) ids.push_back(item["id"].get<std::string>());
  return ids;
}

TEST(NormalizeHistory, KeepsOnlyEntriesWithIdAndText) {
  // Only the first item survives. Its id is trimmed but its text keeps the outer spaces. The
  // ideographic space U+3000 counts as blank, and the numeric id 9 is dropped, not turned into a
  // text.
  std::vector<Json> items = {
      Json{{"id", " 7 "}, {"text", " keep "}, {"timestamp", 1}},
      Json{{"id", "8"}, {"text", " \u3000"}, {"timestamp", 1}},
      Json{{"id", 9}, {"text", "number id"}, {"timestamp", 1}},
      Json{{"id", "  "}, {"text", "blank id"}},
      Json{{"text", "no id"}},
      Json("not an object"),
  };
  std::vector<Json> result = normalize_history(items, kClock);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0]["id"], "7");
  EXPECT_EQ(result[0]["text"], " keep ");
}

TEST(NormalizeHistory, RebuildsEachEntryWithTheKnownKeysOnly) {
  // Mode and kind must match exactly: "REMOTE" falls back to "local" and "Assistant" to
  // "transcription". Entry 2 therefore loses its question, and its original text goes because,
  // once trimmed, it equals the text. Entry 4 is an assistant entry, so it keeps the trimmed
  // question and loses the original text; its duration is not a number and is left out.
  std::vector<Json> items = {
      Json{{"id", "1"}, {"text", "hi"}, {"timestamp", 5}, {"duration", 2}, {"mode", "REMOTE"}, {"extra", true}},
      Json{{"id", "2"}, {"text", "hi"}, {"timestamp", 6}, {"mode", "remote"}, {"kind", "Assistant"},
           {"originalText", " hi "}, {"question", "dropped"}},
      Json{{"id", "3"}, {"text", "  clean  "}, {"timestamp", 7}, {"originalText", "  raw \n"}},
      Json{{"id", "4"}, {"text", "answer"}, {"timestamp", 8}, {"kind", "assistant"}, {"question", " why? "},
           {"originalText", "dropped"}, {"duration", "long"}},
      Json{{"id", "5"}, {"text", "x"}, {"timestamp", 9}, {"kind", "assistant"}, {"question", "  "}},
  };
  std::vector<Json> result = normalize_history(items, kClock);
  ASSERT_EQ(result.size(), 5u);
  EXPECT_EQ(result[0], (Json{{"id", "1"}, {"text", "hi"}, {"timestamp", 5.0}, {"duration", 2.0}, {"mode", "local"},
                             {"kind", "transcription"}}));
  // The type is checked separately because JSON comparison treats 5 and 5.0 as equal, although
  // they are written differently.
  EXPECT_TRUE(result[0]["timestamp"].is_number_float());
  EXPECT_TRUE(result[0]["duration"].is_number_float());
  EXPECT_EQ(result[1], (Json{{"id", "2"}, {"text", "hi"}, {"timestamp", 6.0}, {"mode", "remote"},
                             {"kind", "transcription"}}));
  EXPECT_EQ(result[2]["originalText"], "raw");
  EXPECT_EQ(result[3], (Json{{"id", "4"}, {"text", "answer"}, {"timestamp", 8.0}, {"mode", "local"},
                             {"kind", "assistant"}, {"question", "why?"}}));
  EXPECT_FALSE(result[4].contains("question"));
}

TEST(NormalizeHistory, MissingTimestampTakesTheClocksWallTime) {
  util::ManualClock clock;
  // Milliseconds since the epoch at this size fit a double exactly, so the values can be compared
  // with ==. A timestamp of the wrong type is treated like a missing one.
  clock.set_wall_time(util::WallTime(std::chrono::milliseconds(1772366400123)));
  const std::vector<Json> items = {Json{{"id", "1"}, {"text", "a"}, {"timestamp", "yesterday"}},
                                   Json{{"id", "2"}, {"text", "b"}}};
  std::vector<Json> result = normalize_history(items, clock);
  ASSERT_EQ(result.size(), 2u);
  for (const Json& entry : result) {
    ASSERT_TRUE(entry["timestamp"].is_number_float());
    EXPECT_EQ(entry["timestamp"].get<double>(), 1772366400123.0);
  }
}

TEST(NormalizeHistory, LaterDuplicateWinsAndOrderIsTimestampThenIdBytes) {
  // " a" trims to "a" and replaces the first entry, moving it from time 1 to 99 and so to the end.
  // The three entries at 50 sort by the bytes of the id, "10", "100", "9", where numeric order
  // would put 9 first. A negative timestamp is kept and sorts first.
  std::vector<Json> items = {
      Json{{"id", "a"}, {"text", "first"}, {"timestamp", 1}},
      Json{{"id", "10"}, {"text", "x"}, {"timestamp", 50}},
      Json{{"id", "9"}, {"text", "x"}, {"timestamp", 50}},
      Json{{"id", "100"}, {"text", "x"}, {"timestamp", 50.0}},
      Json{{"id", " a"}, {"text", "second"}, {"timestamp", 99}},
      Json{{"id", "z"}, {"text", "x"}, {"timestamp", -1}},
  };
  std::vector<Json> result = normalize_history(items, kClock);
  EXPECT_EQ(ids_of(result), (std::vector<std::string>{"z", "10", "100", "9", "a"}));
  EXPECT_EQ(result.back()["text"], "second");
}

// Adding to a normalised list must give exactly what the whole rule gives
// for the list with the item appended: same-id replacement, ties by id, the
// item cleaned or dropped, a missing timestamp dated by the clock.
TEST(History, AddGivesWhatTheWholeRuleGives) {
  const std::vector<Json> start = {
      Json{{"id", "10"}, {"text", "a"}, {"timestamp", 5.0}},
      Json{{"id", "30"}, {"text", "b"}, {"timestamp", 5.0}},
      Json{{"id", "20"}, {"text", "c"}, {"timestamp", 9.0}},
  };
  // In turn: "25" lands between "10" and "30", which share its time; "10" moves from the front to
  // the end; "20" moves from the end to the front; "40" is dated by the clock; "50" has blank text
  // and changes nothing; "05" goes before all others; the last item is dropped.
  const Json added[] = {
      Json{{"id", "25"}, {"text", "tie"}, {"timestamp", 5.0}},
      Json{{"id", " 10 "}, {"text", "replaced"}, {"timestamp", 12.0}},
      Json{{"id", "20"}, {"text", "moved earlier"}, {"timestamp", 1.0}},
      Json{{"id", "40"}, {"text", "no time"}},
      Json{{"id", "50"}, {"text", "  "}, {"timestamp", 3.0}},
      Json{{"id", "05"}, {"text", "first"}, {"timestamp", -1.0}, {"kind", "assistant"}, {"question", " q "}},
      Json("not an object"),
  };
  for (const Json& item : added) {
    // Each item is added to a new copy of the start list, so no case depends on the one before it.
    History history = History::normalized(start, kClock);
    history.add(item, kClock);
    std::vector<Json> all = start;
    all.push_back(item);
    EXPECT_EQ(history, normalize_history(all, kClock)) << item;
    // The list must also be a fixed point: normalising it once more changes nothing.
    EXPECT_EQ(history.normalized_items(kClock), history.items()) << item;
  }

  // A list given as it is gets the whole rule.
  History raw(std::vector<Json>{Json{{"id", "2"}, {"text", "x"}, {"timestamp", 2}}, Json(5)});
  // The constructor leaves the 5 in the list; this add removes it and sorts the new entry before
  // the old one.
  raw.add(Json{{"id", "1"}, {"text", "y"}, {"timestamp", 1.0}}, kClock);
  EXPECT_EQ(ids_of(raw.items()), (std::vector<std::string>{"1", "2"}));
}

// Saves and replies use the kept texts, so each must be exactly what the
// writer makes of its item, through every change to the list; otherwise a
// save changes the stored bytes. The texts cover every escape, non-ASCII
// text and bytes that are not UTF-8.
TEST(History, KeptTextIsWhatTheWriterWrites) {
  // The fourth text needs its length, 15, because a plain literal would end at the embedded NUL.
  const std::string texts[] = {
      "plain",
      "quote \" and reverse solidus \\ and solidus /",
      "a\b\f\n\r\tz",
      std::string("nul \0 and \x01 \x1f \x7f", 15),
      "ünïcödé 日本語 🎙 \xE2\x80\xA8 separator",
      "broken \xC3 and \xFF\xFE bytes",
  };
  std::vector<Json> items;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    items.push_back(Json{{"id", std::to_string(i)},
                         {"text", texts[i]},
                         {"originalText", "was " + texts[i]},
                         {"timestamp", 1000.0 + static_cast<double>(i)},
                         {"duration", 0.25 * static_cast<double>(i)}});
  }
  // Without a timestamp this entry is dated by the clock.
  items.push_back(Json{{"id", "q"}, {"text", "**answer** ✓"}, {"kind", "assistant"}, {"question", "\"why\"?"}});

  auto expect_kept = [](const History& history, const char* step) {
    EXPECT_EQ(history.json_text(), util::to_pretty_json_text(Json(history.items()), 1)) << step;
  };
  History history = History::normalized(items, kClock);
  // Had an entry been dropped, the comparisons below would still pass without covering its text.
  ASSERT_EQ(history.size(), items.size());
  expect_kept(history, "normalised");
  history.add(Json{{"id", "new"}, {"text", "añadido \"x\"\n"}, {"timestamp", 1002.5}}, kClock);
  expect_kept(history, "added in the middle");
  // Id "2" had time 1002, so this replacement changes its place as well as its text.
  history.add(Json{{"id", "2"}, {"text", "replaced \t"}, {"timestamp", 1.0}}, kClock);
  expect_kept(history, "replaced");
  EXPECT_EQ(history.remove_id("4"), 1u);
  expect_kept(history, "removed");

  // Unknown keys such as "nested" stay in a list given as it is, so the text has to cover nested
  // objects and empty arrays until normalising removes the key.
  History raw(std::vector<Json>{Json{{"id", "x"}, {"text", "é\u2028"}, {"nested", {{"b", 1}, {"a", Json::array()}}}}});
  expect_kept(raw, "given as it is");
  raw.normalize(kClock);
  expect_kept(raw, "given, then normalised");

  history.clear();
  EXPECT_EQ(history.json_text(), "[]");
}

}  // namespace
}  // namespace talvero::store
