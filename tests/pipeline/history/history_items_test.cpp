/*
 * Follows a finished transcription from build_history_item, which makes the JSON item, through
 * save_history_item, which normalises it, adds it to the history, writes the store and may upload
 * a backup. Time comes from the manual clock, so ids, timestamps and recordedAt can be compared
 * exactly. The upload runs beside the test, so a test that expects one has to wait for the fake
 * backend to receive it.
 */
#include "pipeline/history/history_items.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/history/history_bounds.h"
#include "pipeline/history/history_fixture.h"

namespace talvero::pipeline {
namespace {

using testing::kHistoryPath;
using testing::kNowMs;
using util::Json;

class HistoryItems : public testing::HistoryTest {
 protected:
  // The upload requests once `count` arrived (or the deadline passed).
  std::vector<testing::RecordedRequest> wait_for_uploads(std::size_t count) const {
    // Real time is used here because the application's manual clock moves only when a test
    // advances it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for one more request on any route, at most 100 ms at a time, then looks at the uploads
    // again. The short limit matters when an upload lands between the check and the wait. After
    // the deadline the list may be too short, so callers assert its size before indexing.
    for (;;) {
      auto uploads = backend.requests_to("POST", kHistoryPath);
      if (uploads.size() >= count || std::chrono::steady_clock::now() > deadline) return uploads;
      (void)backend.wait_for_requests(backend.requests().size() + 1, std::chrono::milliseconds(100));
    }
  }
};

TEST_F(HistoryItems, BuildTakesIdTimestampFromTheClockAndModeFromTheSettings) {
  struct Case {
    const char* name;
    std::size_t samples;
    std::uint32_t rate;
    Json extra;
    Json changes;  // set on the plain item {id, text, timestamp, duration, mode}
  };
  // The duration is samples divided by rate: 24000 / 16000 gives 1.5, and with rate 0 the divisor
  // is 1, so 7 samples give 7.0. Rows of 16000 samples at 16000 keep the default of 1.0.
  const std::vector<Case> cases = {
      {"no extra", 24000, 16000, nullptr, {{"duration", 1.5}}},
      {"rate 0 counts as 1", 7, 0, nullptr, {{"duration", 7.0}}},
      {"extra object merged", 16000, 16000, {{"originalText", "raw"}}, {{"originalText", "raw"}}},
      {"extra replaces a key", 16000, 16000, {{"kind", "assistant"}, {"mode", "x"}},
       {{"kind", "assistant"}, {"mode", "x"}}},
      {"extra not an object ignored", 16000, 16000, Json::array({1}), Json::object()},
  };
  set_setting("transcriptionMode", "remote");
  // Moved 123 ms past the fixture's time, so the id and the timestamp must come from the clock as
  // it is now. The id is the same millisecond count written as text.
  app.backend->manual_clock()->set_wall_time(util::WallTime(std::chrono::milliseconds(1767225600123)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json item = build_history_item(context(), "hello", c.samples, c.rate, c.extra);
    Json expected = {{"id", "1767225600123"}, {"text", "hello"}, {"timestamp", 1767225600123.0},
                     {"duration", 1.0}, {"mode", "remote"}};
    // The extra members are laid over the finished item, so an extra mode of x wins over the
    // remote taken from the settings.
    expected.update(c.changes);
    EXPECT_EQ(item, expected);
    // Equality does not tell 1 from 1.0, so the floating type is checked separately.
    EXPECT_TRUE(item["timestamp"].is_number_float());
    EXPECT_TRUE(item["duration"].is_number_float());
  }
}

TEST_F(HistoryItems, SaveAppendsTheNormalisedItemAndWritesTheStore) {
  set_history({Json{{"id", "1"}, {"text", "older"}, {"timestamp", 1.0}, {"mode", "local"}, {"kind", "transcription"}}});
  Json item = build_history_item(context(), "  new text ", 16000, 16000, Json{{"originalText", "new  text"}});
  save_history_item(context(), item);

  // Saving adds the kind, which build_history_item left out, and keeps the blanks around the text.
  Json stored = {{"id", "1767225600000"}, {"text", "  new text "}, {"timestamp", kNowMs}, {"duration", 1.0},
                 {"mode", "local"},        {"kind", "transcription"}, {"originalText", "new  text"}};
  std::vector<Json> expected = {history()[0], stored};
  EXPECT_EQ(history(), expected);
  EXPECT_EQ(stored_record()["transcriptionHistory"], Json(expected));
}

// A transcription of megabytes once made every later start take half a minute.
TEST_F(HistoryItems, SaveKeepsTheStartOfAnOversizedText) {
  const std::string huge(10'000'000, 'x');
  save_history_item(context(), build_history_item(context(), huge, 16000, 16000, Json{{"originalText", "raw"}}));

  // Room for the three-byte ellipsis is taken from the limit, so the result is exactly
  // kMaxHistoryTextBytes long. The short originalText passes unchanged.
  const std::string kept = huge.substr(0, kMaxHistoryTextBytes - 3) + "\xE2\x80\xA6";
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0]["text"], kept);
  EXPECT_EQ(history()[0]["originalText"], "raw");
  EXPECT_EQ(stored_record()["transcriptionHistory"][0]["text"], kept);
}

TEST_F(HistoryItems, BackupPostsTheItemAsPassedInWithTheBearerToken) {
  sign_in("tok-1");
  // 2.5 s rounds away from zero to 3; the upload time is the clock's.
  Json item = build_history_item(context(), " spoken ", 40000, 16000, nullptr);
  save_history_item(context(), item);

  auto uploads = wait_for_uploads(1);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(uploads[0].header("Content-Type"), "application/json");
  auto body = util::parse_json(uploads[0].body);
  ASSERT_TRUE(body) << body.error();
  // The upload has its own shape: the id travels as clientId, and the originalText and question
  // the item lacks are sent as null. With no milliseconds on the clock, recordedAt has no
  // fraction.
  EXPECT_EQ(body.value(), (Json{{"items",
                                 {{{"clientId", "1767225600000"},
                                   {"text", " spoken "},
                                   {"duration", 3},
                                   {"mode", "local"},
                                   {"kind", "transcription"},
                                   {"originalText", nullptr},
                                   {"question", nullptr},
                                   {"recordedAt", "2026-01-01T00:00:00+00:00"}}}}}));
}

// Each blocked save removes a different condition for the upload: the setting, being online, and
// the token.
TEST_F(HistoryItems, NoBackupWhenSwitchedOffOfflineOrWithoutToken) {
  // Each save below is stored; only the last one (backup on, online) is uploaded.
  sign_in();
  set_setting("cloudBackupEnabled", false);
  save_history_item(context(), build_history_item(context(), "off", 1, 1, nullptr));

  set_setting("cloudBackupEnabled", "yes");  // not a boolean: counts as on
  // Dereferences the cached state, so sign_in must have filled it before.
  state->store->record.with([](store::StoredAppData& record) { (*record.cached_auth_state)["offline"] = true; });
  // One millisecond more gives the next item an id of its own, as ids are the clock's
  // milliseconds.
  app.backend->manual_clock()->advance(std::chrono::milliseconds(1));
  save_history_item(context(), build_history_item(context(), "offline", 1, 1, nullptr));

  state->store->record.with([](store::StoredAppData& record) { (*record.cached_auth_state)["offline"] = false; });
  state->session->access_token.set(std::nullopt);  // and no refresh token: "No active session found."
  app.backend->manual_clock()->advance(std::chrono::milliseconds(1));
  save_history_item(context(), build_history_item(context(), "no token", 1, 1, nullptr));

  // Brings back the token cleared above, so this last save meets all conditions again.
  sign_in();
  app.backend->manual_clock()->advance(std::chrono::milliseconds(1));
  save_history_item(context(), build_history_item(context(), "uploaded", 1, 1, nullptr));

  // Waiting for the last save also gives earlier ones time to show: an upload already received
  // from any of them would push the count past one.
  auto uploads = wait_for_uploads(1);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_NE(uploads[0].body.find("\"uploaded\""), std::string::npos);
  // All four saves are in the local history, whether or not they were uploaded.
  EXPECT_EQ(history().size(), 4u);
}

}  // namespace
}  // namespace talvero::pipeline
