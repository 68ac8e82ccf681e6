/*
 * Checks the cloud side of the transcription history: the JSON built for an upload, the command
 * that fetches the backups and the command that merges them into the local list. A command test
 * sets the sign-in state and scripts the fake backend's answer for the history route, then invokes
 * the command by name and compares its answer. The restore tests also read the history in memory
 * afterwards, and the stored record where entries were merged. Backend failures come back inside
 * the answer, as an error member beside an empty list or a zero count.
 */
#include "pipeline/history/history_backup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pipeline/history/history_bounds.h"
#include "pipeline/history/history_fixture.h"

namespace talvero::pipeline {
namespace {

using testing::FakeAnswer;
using testing::kHistoryPath;
using testing::kNowMs;
using util::Json;

// Each case names only what differs from the backup of an empty item, so a row without changes,
// such as the duration given as text, expects the defaults untouched.
TEST(CloudHistoryItem, CopiesTheMembersAndRoundsTheDuration) {
  const util::WallTime upload_time{std::chrono::milliseconds(1767225600120)};
  struct Case {
    const char* name;
    Json item;
    Json changes;  // set on the backup of an empty item
  };
  // Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3. 1e300 is whole already but
  // fits no 64-bit integer, so the same value is expected back.
  const std::vector<Case> cases = {
      {"empty item: nulls and defaults", Json::object(), Json::object()},
      {"members copied whatever their kind",
       {{"id", 7}, {"text", "t"}, {"mode", "remote"}, {"kind", "assistant"}, {"question", "q"}, {"originalText", 1}},
       {{"clientId", 7}, {"text", "t"}, {"mode", "remote"}, {"kind", "assistant"}, {"question", "q"},
        {"originalText", 1}}},
      {"2.5 rounds up", {{"duration", 2.5}}, {{"duration", 3}}},
      {"-2.5 rounds away from zero", {{"duration", -2.5}}, {{"duration", -3}}},
      {"2.49 rounds down", {{"duration", 2.49}}, {{"duration", 2}}},
      {"a text duration is null", {{"duration", "3"}}, Json::object()},
      {"a huge duration stays whole", {{"duration", 1e300}}, {{"duration", 1e300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // recordedAt comes from upload_time: 1767225600120 ms is 120 ms past the start of 2026 in UTC,
    // hence the .120 fraction.
    Json expected = {{"clientId", nullptr}, {"text", nullptr},         {"duration", nullptr},
                     {"mode", "local"},     {"kind", "transcription"}, {"originalText", nullptr},
                     {"question", nullptr}, {"recordedAt", "2026-01-01T00:00:00.120+00:00"}};
    expected.update(c.changes);
    Json backup = cloud_history_item(c.item, upload_time);
    EXPECT_EQ(backup, expected);
    // Json equality takes 3 and 3.0 for the same number, so the integer type needs its own check.
    // The 1e300 row holds a floating value and skips it.
    if (c.changes.contains("duration") && c.changes["duration"].is_number_integer()) {
      EXPECT_TRUE(backup["duration"].is_number_integer());
    }
  }
}

// Adds nothing to the base fixture but gives these tests their suite name. Every test gets a fresh
// fixture, while the cases looped over inside one test share it.
class CloudHistory : public testing::HistoryTest {};

TEST_F(CloudHistory, BackupsAnswerTheBackendOrAnEmptyListWithTheError) {
  struct Case {
    const char* name;
    bool signed_in;
    FakeAnswer backend_answer;
    Json expected;
  };
  // The expected error texts quote the full address, which depends on the fake backend's base URL,
  // so it is put together at run time.
  const std::string history_url = url(kHistoryPath);
  const std::vector<Case> cases = {
      {"signed out: no request", false, FakeAnswer(), {{"items", Json::array()}}},
      {"the answer as it came", true, FakeAnswer(200, R"({"items":[{"clientId":"a"}],"total":1})"),
       {{"items", {{{"clientId", "a"}}}}, {"total", 1}}},
      {"any JSON form", true, FakeAnswer(200, "[1]"), Json::array({1})},
      {"server error", true, FakeAnswer(500, R"({"error":"down"})"),
       {{"items", Json::array()},
        {"error", "HTTP status server error (500 Internal Server Error) for url (" + history_url + ")"}}},
      {"client error", true, FakeAnswer(403, "{}"),
       {{"items", Json::array()}, {"error", "HTTP status client error (403 Forbidden) for url (" + history_url + ")"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.reset();
    backend.answer("GET", kHistoryPath, c.backend_answer);
    // No case signs out again, so the signed-out row has to stay first in the table.
    if (c.signed_in) sign_in("tok-2");
    EXPECT_EQ(answer("get_cloud_transcription_backups"), c.expected);
    // Expecting exactly one request in each signed-in pass relies on the reset above dropping
    // those of the pass before.
    expect_requests("GET", kHistoryPath, c.signed_in ? 1 : 0, "tok-2");
  }
}

TEST_F(CloudHistory, BackupsOfAnAnswerThatIsNotJsonCarryTheDecodeError) {
  sign_in();
  backend.answer("GET", kHistoryPath, FakeAnswer(200, "not json", "text/plain"));
  Json answered = answer("get_cloud_transcription_backups");
  EXPECT_EQ(answered["items"], Json::array());
  // rfind with position 0 matches only at the start, so this is a prefix check. Whatever detail
  // follows the prefix is left open.
  EXPECT_EQ(answered["error"].get<std::string>().rfind("error decoding response body", 0), 0u) << answered;
}

TEST_F(CloudHistory, BackupsWithoutATokenCarryTheTokenError) {
  // Only the cached sign-in state is set, without a token in the session. The command therefore
  // counts as signed in and fails at the next step, when it asks for the token.
  state->store->record.with([](store::StoredAppData& record) {
    record.cached_auth_state = testing::signed_in_auth_state();
  });
  EXPECT_EQ(answer("get_cloud_transcription_backups"),
            (Json{{"items", Json::array()}, {"error", "No active session found."}}));
}

// Covers the key, the time and the order of merged entries in one run. The key is clientId, or id
// when clientId is missing; entries without a usable key or with a key the local list already has
// are skipped.
TEST_F(CloudHistory, RestoreMergesTheBackupsTheLocalHistoryLacks) {
  set_history({Json{{"id", "a"}, {"text", "local"}, {"timestamp", 5.0}, {"mode", "local"}, {"kind", "transcription"}}});
  sign_in();
  Json items = Json::array({
      {{"clientId", "a"}, {"text", "differs but same key"}},
      {{"id", "b"}, {"text", "keyed by id"}, {"recordedAt", "2026-02-01T00:00:00Z"}, {"duration", 2}},
      {{"clientId", 5}, {"id", "c"}, {"text", "a non-text clientId does not fall back"}},
      {{"clientId", ""}, {"text", "empty key"}},
      {{"clientId", "d"}, {"text", ""}},  // counted, then dropped by normalisation
      {{"clientId", "e"}, {"text", "no time"}},
      {{"clientId", "f"}, {"text", "before 1970"}, {"recordedAt", "1969-12-31T23:59:59Z"}},
      {{"clientId", "g"}, {"text", "bad time"}, {"recordedAt", "yesterday"}, {"mode", "remote"}},
      {{"clientId", "h"}, {"text", "first"}, {"recordedAt", "2026-01-02T00:00:00Z"}},
      {{"clientId", "h"}, {"text", "second"}, {"recordedAt", "2026-01-02T00:00:00Z"}},
      {{"clientId", "i"}, {"text", "answer"}, {"kind", "assistant"}, {"question", " why "},
       {"recordedAt", "2026-01-03T00:00:00Z"}},
      "not an object",
  });
  answer_json("GET", kHistoryPath, 200, Json{{"items", items}});

  // Eight are counted: b, d, e, f, g, both h and i. The count is taken before normalisation, so it
  // exceeds the six entries that really join the list: d is dropped for its empty text and the two
  // h become one.
  EXPECT_EQ(answer("restore_transcriptions_from_cloud"), (Json{{"restored", 8}}));

  auto entry = [](const char* id, const char* text, double timestamp, const char* mode = "local") {
    return Json{{"id", id}, {"text", text}, {"timestamp", timestamp}, {"mode", mode}, {"kind", "transcription"}};
  };
  // The times are UTC milliseconds: 2026-02-01 is 31 days of 86400000 ms after kNowMs, which gives
  // 1769904000000.
  Json b = entry("b", "keyed by id", 1769904000000.0);
  b["duration"] = 2.0;
  Json i = entry("i", "answer", 1767398400000.0);
  i["kind"] = "assistant";
  // The question arrives as " why " and is stored trimmed.
  i["question"] = "why";
  // Sorted by time, oldest first. A time before 1970 becomes 0, and a missing or unreadable one
  // becomes the clock's time. That ties e with g, which keep their backup order. Of the two h
  // entries the later one wins.
  const std::vector<Json> expected = {
      entry("f", "before 1970", 0.0),  entry("a", "local", 5.0),
      entry("e", "no time", kNowMs),   entry("g", "bad time", kNowMs, "remote"),
      entry("h", "second", 1767312000000.0), i, b,
  };
  EXPECT_EQ(history(), expected);
  EXPECT_EQ(stored_record()["transcriptionHistory"], Json(expected));
}

// A restored backup of megabytes once made every later start take minutes.
TEST_F(CloudHistory, RestoreKeepsTheStartOfOversizedTexts) {
  sign_in();
  const std::string huge(3'000'000, 'y');
  answer_json("GET", kHistoryPath, 200,
              Json{{"items", {{{"clientId", "big"}, {"text", huge}, {"question", huge},
                               {"kind", "assistant"}}}}});

  EXPECT_EQ(answer("restore_transcriptions_from_cloud"), (Json{{"restored", 1}}));
  // The ellipsis takes three bytes in UTF-8, so the cut text and its mark together fill
  // kMaxHistoryTextBytes exactly. The question is held to the same limit as the text.
  const std::string kept = huge.substr(0, kMaxHistoryTextBytes - 3) + "\xE2\x80\xA6";
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0]["text"], kept);
  EXPECT_EQ(history()[0]["question"], kept);
  EXPECT_EQ(stored_record()["transcriptionHistory"][0]["text"], kept);
}

TEST_F(CloudHistory, RestoreChangesNothingWhenTheBackupCannotBeRead) {
  const Json local = {{"id", "a"}, {"text", "local"}, {"timestamp", 5.0}, {"mode", "local"}, {"kind", "transcription"}};
  struct Case {
    const char* name;
    bool signed_in;
    FakeAnswer backend_answer;
    Json expected;
  };
  // The answers differ in their error member: null when items is not an array, absent when signed
  // out. An error beside readable items blocks the merge, so z must not show up in the history.
  const std::vector<Case> cases = {
      {"failing status", true, FakeAnswer(500, "{}"),
       {{"restored", 0},
        {"error", "HTTP status server error (500 Internal Server Error) for url (" + url(kHistoryPath) + ")"}}},
      {"an error beside the items", true, FakeAnswer(200, R"({"items":[{"clientId":"z","text":"t"}],"error":"partial"})"),
       {{"restored", 0}, {"error", "partial"}}},
      {"no items array", true, FakeAnswer(200, R"({"items":{}})"), {{"restored", 0}, {"error", nullptr}}},
      {"signed out: an empty backup, no error", false, FakeAnswer(), {{"restored", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, so that a change made by one case cannot pass into the next.
    set_history({local});
    backend.reset();
    backend.answer("GET", kHistoryPath, c.backend_answer);
    if (c.signed_in) {
      sign_in();
    } else {
      // The earlier cases left the fixture signed in, so this case has to clear the cached state
      // itself.
      state->store->record.with([](store::StoredAppData& record) { record.cached_auth_state.reset(); });
    }
    EXPECT_EQ(answer("restore_transcriptions_from_cloud"), c.expected);
    EXPECT_EQ(history(), std::vector<Json>{local});
  }
}

}  // namespace
}  // namespace talvero::pipeline
