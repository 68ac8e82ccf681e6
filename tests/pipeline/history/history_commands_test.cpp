/*
 * Drives the history commands by name: get the list, delete an entry, clear the list and clear all
 * data. Test data goes straight into the record in memory, so a change found in the stored copy
 * shows that the command saved it. The two kinds of failure are kept apart: a failed save turns
 * the whole reply into an error, while a failed cloud request leaves the local clearing done and
 * the reply a success.
 */
#include "commands/history_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/history/history_fixture.h"

namespace talvero::commands {
namespace {

using testing::FakeAnswer;
using testing::kHistoryPath;
using util::Json;

constexpr const char* kAllDataPath = "/cloud/all-data";

// Has the members of an already normalised item, so tests can compare it directly with what the
// commands return.
Json entry(const char* id, const char* text, double timestamp) {
  return Json{{"id", id}, {"text", text}, {"timestamp", timestamp}, {"mode", "local"}, {"kind", "transcription"}};
}

// Tests that loop over cases call fill again in each pass, because the command under test has just
// emptied the data.
class HistoryCommands : public testing::HistoryTest {
 protected:
  // History, dictionary, prompt words and one setting that must stay.
  void fill() const {
    set_history({entry("1", "one", 1.0), entry("2", "two", 2.0)});
    set_setting("dictionary", Json::array({{{"from", "teh"}, {"to", "the"}}}));
    set_setting("promptWords", Json::array({"Zed"}));
    set_setting("language", "de");
  }
  void expect_all_cleared() {
    // Settings and history are read back through the running application, then the history once
    // more from the stored record, since clearing only one of the two copies would not last.
    Json settings = answer("get_settings");
    EXPECT_EQ(settings["dictionary"], Json::array());
    EXPECT_EQ(settings["promptWords"], Json::array());
    EXPECT_EQ(settings["language"], "de");
    EXPECT_EQ(history(), std::vector<Json>{});
    EXPECT_EQ(stored_record()["transcriptionHistory"], Json::array());
  }
  // Makes every save fail with "Store is not initialized".
  void break_store() const { state->store->path.set(std::nullopt); }
};

TEST_F(HistoryCommands, GetAnswersTheStoredList) {
  fill();
  EXPECT_EQ(answer("get_transcription_history"), Json::array({entry("1", "one", 1.0), entry("2", "two", 2.0)}));
}

TEST_F(HistoryCommands, DeleteRemovesEveryEntryWithThatIdByteForByte) {
  // Shared and spaced ids only arise in a hand-edited store file.
  set_history({entry("7", "a", 1.0), entry(" 7", "spaced", 2.0), entry("7", "b", 3.0), Json{{"text", "no id"}}});
  // Both entries with id 7 go. The one with a leading space differs by a byte and stays, as does
  // the entry that has no id at all.
  EXPECT_EQ(answer("delete_history_item", Json{{"itemId", "7"}}), true);
  EXPECT_EQ(history(), (std::vector<Json>{entry(" 7", "spaced", 2.0), Json{{"text", "no id"}}}));
  EXPECT_EQ(stored_record()["transcriptionHistory"].size(), 2u);
  EXPECT_TRUE(backend.requests_to("DELETE", kHistoryPath).empty());
}

TEST_F(HistoryCommands, DeleteOfAnUnknownIdAnswersFalseAndWritesNothing) {
  fill();
  // With the file gone beforehand, its absence after the command proves that nothing was saved.
  // Removing a file that does not exist is no error here.
  std::filesystem::remove(store_file());
  EXPECT_EQ(answer("delete_history_item", Json{{"itemId", "9"}}), false);
  EXPECT_FALSE(std::filesystem::exists(store_file()));
  EXPECT_EQ(history().size(), 2u);
}

// A deletion that never reached the file comes back at the next start: the
// page must hear that it failed.
TEST_F(HistoryCommands, DeleteAnswersTheSaveError) {
  fill();
  break_store();
  // invoke hands back the whole reply, so a refused command can be examined through ok and error.
  auto reply = invoke("delete_history_item", Json{{"itemId", "1"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Store is not initialized");
}

TEST_F(HistoryCommands, ClearEmptiesTheListThenDeletesTheBackup) {
  fill();
  sign_in("tok-3");
  backend.answer("DELETE", kHistoryPath, FakeAnswer(500, "{}"));  // ignored
  EXPECT_EQ(answer("clear_transcription_history"), true);
  EXPECT_EQ(answer("get_transcription_history"), Json::array());
  EXPECT_EQ(stored_record()["transcriptionHistory"], Json::array());
  // The 500 does not change the answer, but the request must still have been sent once with the
  // current token.
  expect_requests("DELETE", kHistoryPath, 1, "tok-3");
}

TEST_F(HistoryCommands, ClearSendsNothingWhenOfflineOrWhenTheSaveFails) {
  fill();
  EXPECT_EQ(answer("clear_transcription_history"), true);  // signed out

  fill();
  sign_in();
  break_store();
  auto reply = invoke("clear_transcription_history");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Store is not initialized");
  EXPECT_EQ(history(), std::vector<Json>{});  // the memory copy is cleared all the same
  // The backend is not reset between the two halves, so this covers the signed-out clear as well.
  // The backup is left alone when the save fails.
  EXPECT_TRUE(backend.requests_to("DELETE", kHistoryPath).empty());
}

TEST_F(HistoryCommands, ClearAllDataReportsTheCloudOutcomeAndClearsLocally) {
  const std::string all_data_url = url(kAllDataPath);
  struct Case {
    const char* name;
    bool signed_in;
    FakeAnswer backend_answer;
    Json cloud_error;
  };
  // A null cloudError stands for both a clean deletion and no request at all. The signed-out row
  // comes first because nothing signs out between the passes.
  const std::vector<Case> cases = {
      {"offline: no request", false, FakeAnswer(), nullptr},
      {"204 with no body", true, FakeAnswer(204, "", "text/plain"), nullptr},
      {"empty 200 is not read as JSON", true, FakeAnswer(200, "", "text/plain"), nullptr},
      {"server error", true, FakeAnswer(500, "{}"),
       "HTTP status server error (500 Internal Server Error) for url (" + all_data_url + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill();
    backend.reset();
    backend.answer("DELETE", kAllDataPath, c.backend_answer);
    if (c.signed_in) sign_in("tok-4");
    // success stays true even for the 500, since it speaks for the local clearing; the cloud
    // failure appears only in cloudError.
    EXPECT_EQ(answer("clear_all_data"), (Json{{"success", true}, {"cloudError", c.cloud_error}}));
    expect_all_cleared();
    expect_requests("DELETE", kAllDataPath, c.signed_in ? 1 : 0, "tok-4");
  }
}

TEST_F(HistoryCommands, ClearAllDataWithATokenThatCannotBeRefreshedReportsTheTokenError) {
  fill();
  state->store->record.with([](store::StoredAppData& record) {
    record.cached_auth_state = testing::signed_in_auth_state();
  });
  // A refresh token without an access token makes the command try a refresh first. Its failure is
  // what cloudError reports, which is why the expected address is the refresh route.
  state->session->refresh_token.set("ref");
  // A refusal other than 400, 401 or 403 keeps the sign-in, so the account
  // refresh running beside the test cannot sign out first.
  backend.answer("POST", "/auth/refresh", FakeAnswer(502, "{}"));
  EXPECT_EQ(answer("clear_all_data"),
            (Json{{"success", true},
                  {"cloudError", "HTTP status server error (502 Bad Gateway) for url (" + url("/auth/refresh") + ")"}}));
  expect_all_cleared();
  // Without a fresh token the deletion request is never sent, yet the local data is cleared all
  // the same.
  EXPECT_TRUE(backend.requests_to("DELETE", kAllDataPath).empty());
}

TEST_F(HistoryCommands, ClearAllDataAnswersTheSaveError) {
  fill();
  break_store();
  // Unlike a cloud error, a save error replaces the success answer.
  auto reply = invoke("clear_all_data");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Store is not initialized");
}

}  // namespace
}  // namespace talvero::commands
