#include "store/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/clock.h"

namespace talvero::store {
namespace {

const util::ManualClock kClock;

std::vector<std::string> ids_of(const std::vector<Json>& items) {
  std::vector<std::string> ids;
  for (const Json& item : items) ids.push_back(item["id"].get<std::string>());
  return ids;
}

TEST(NormalizeHistory, KeepsOnlyEntriesWithIdAndText) {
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

}  // namespace
}  // namespace talvero::store
