/*
 * Runs the commands that wipe the user's data and the two AI test commands against a started
 * application, a fake backend and a fake keychain. The reset tests first fill the store, the
 * session, the keychain and the data folder, then check what is gone, what stays and what was
 * sent. Backend time is moved by hand, which lets the delayed quit be pinned to the millisecond.
 * The AI tests set the stored settings and the backend's answer, and compare both the request sent
 * and the reply.
 */
#include "commands/reset_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/app_harness.h"
#include "backend/auth_state.h"

namespace talvero::commands {
namespace {

using testing::AppHarness;
using testing::FakeAnswer;
using util::Json;

class ResetCommands : public AppHarness {
 protected:
  // The application starts signed out; tests that need a session call sign_in or fill_user_data
  // themselves.
  void SetUp() override {
    AppHarness::SetUp();
    start();
  }

  // A signed-in user with history, lists, remembered credentials and downloaded files.
  void fill_user_data() {
    sign_in();
    state->store->record.with([](store::StoredAppData& record) {
      record.settings["dictionary"] = Json::array({{{"from", "teh"}, {"to", "the"}}});
      record.settings["promptWords"] = Json::array({"Zed"});
      record.settings["language"] = "de";
      record.transcription_history = {Json{{"id", "a"}, {"text", "hello"}, {"timestamp", 1.0}}};
      record.auth_session = Json{{"user", {{"email", "ann@example.com"}}}};
      record.onboarding_completed = true;
      record.has_signed_in_before = true;
      record.remember_me = Json{{"email", "ann@example.com"}, {"enabled", true}};
    });
    // The secrets live both in the session's memory and in the keychain, and a reset has to clear
    // both places.
    state->session->refresh_token.set("ref");
    state->session->remembered_password.set("pw");
    ASSERT_TRUE(keychain->set("refresh-token", "ref").ok());
    ASSERT_TRUE(keychain->set("remember-password", "pw").ok());
    // Two of the paths are nested, so removing their top folders means removing non-empty ones.
    // "keep-me" is no folder of the application's and must survive. "recordings" is left out
    // because the cleanup test puts a link there.
    for (const char* folder : {"parakeet-models/v2", "canary-models", "temp-recordings", "cache/x", "keep-me"}) {
      std::filesystem::create_directories(store_dir() / folder);
    }
  }

  // Holds what the page has received so far; drain the backend first to include events still
  // queued.
  std::vector<Json> auth_events() const {
    std::vector<Json> payloads;
    for (const auto& event : page->received_events()) {
      if (event.event == "auth-state-changed") payloads.push_back(event.payload);
    }
    return payloads;
  }
};

TEST_F(ResetCommands, ClearsTheLocalDataAndKeepsEverythingElse) {
  fill_user_data();
  // A link in place of a folder leads outside the data folder: only the link goes.
  std::filesystem::path outside = testing::make_temp_dir("outside");
  // This folder is the probe: it would vanish if the cleanup followed the link and deleted its
  // target's content.
  std::filesystem::create_directories(outside / "inner");
  std::filesystem::create_symlink(outside, store_dir() / "recordings");

  Json result = answer("cleanup_before_uninstall");

  // Read after the cleanup, so that the settings in the command's answer can be held against those
  // the application now uses.
  Json settings = answer("get_settings");
  EXPECT_EQ(settings["dictionary"], Json::array());
  EXPECT_EQ(settings["promptWords"], Json::array());
  EXPECT_EQ(settings["language"], "en");
  EXPECT_EQ(result, (Json{{"success", true},
                          {"authState", backend::signed_out_auth_state()},
                          {"settings", settings},
                          {"note", "Local app data was cleared."}}));

  Json record = stored_record();
  EXPECT_EQ(record["authSession"], nullptr);
  EXPECT_EQ(record["cachedAuthState"], backend::signed_out_auth_state());
  EXPECT_EQ(record["transcriptionHistory"], Json::array());
  EXPECT_EQ(record["onboardingCompleted"], false);
  EXPECT_EQ(record["hasSignedInBefore"], false);
  EXPECT_EQ(record["rememberMe"], (Json{{"email", nullptr}, {"enabled", false}}));
  // The migration marker is not user data and outlives the reset.
  EXPECT_EQ(record["migratedFromElectron"], "electron-v1");

  EXPECT_FALSE(state->session->refresh_token.get().has_value());
  EXPECT_FALSE(state->session->remembered_password.get().has_value());
  EXPECT_FALSE(state->session->access_token.get().has_value());
  EXPECT_EQ(keychain->size(), 0u);

  for (const char* folder : {"parakeet-models", "canary-models", "recordings", "temp-recordings", "cache"}) {
    // symlink_status does not follow links, so this asks about the entry in the data folder itself
    // and not about what it points to.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(store_dir() / folder))) << folder;
  }
  EXPECT_TRUE(std::filesystem::exists(store_dir() / "keep-me"));
  EXPECT_TRUE(std::filesystem::exists(outside / "inner"));
  EXPECT_TRUE(std::filesystem::exists(store_file()));

  app.backend->drain();
  // Signing in may have sent such events too, so the last one counts.
  EXPECT_EQ(auth_events().back(), backend::signed_out_auth_state());
  // This command leaves the cloud copy alone and does not quit, unlike the fresh start below.
  EXPECT_TRUE(wait_for_changes(0).empty());
  EXPECT_FALSE(app.backend->exit_code().has_value());
}

TEST_F(ResetCommands, AFreshStartClearsTheCloudCopyThenQuits150MsAfterAnswering) {
  fill_user_data();
  Json result = answer("reset_app_to_fresh_start");
  EXPECT_EQ(result["success"], true);

  // The order matters here: the cloud data is deleted first, then the profile is emptied.
  auto requests = wait_for_changes(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(requests[0].path, "/cloud/all-data");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_EQ(requests[1].path, "/me/profile");
  // The body is compared as text, so the keys must come in sorted order, and the cleared fields
  // must be sent as explicit nulls and not left out.
  EXPECT_EQ(requests[1].body,
            R"({"completed_step":0,"full_name":null,"how_you_hear":null,"how_you_hear_other":null,)"
            R"("language":null,"shortcutKeys":null,"use_it_for":null,"voice_processed":null,"what_you_do":null})");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok");

  // 149 ms and then 1 ms more test both sides of the 150 ms limit.
  app.backend->advance_time(std::chrono::milliseconds(149));
  EXPECT_FALSE(app.backend->exit_code().has_value());
  app.backend->advance_time(std::chrono::milliseconds(1));
  EXPECT_EQ(app.wait_for_end(), 0);
}

TEST_F(ResetCommands, AFreshStartWhileSignedOutSendsNothing) {
  // Without a session there is no cloud copy to clear, yet the application still quits after the
  // same delay.
  EXPECT_EQ(answer("reset_app_to_fresh_start")["success"], true);
  EXPECT_TRUE(backend.requests().empty());
  app.backend->advance_time(std::chrono::milliseconds(150));
  EXPECT_EQ(app.wait_for_end(), 0);
}

TEST_F(ResetCommands, AFailedSaveIsReportedAndDoesNotQuit) {
  // The store path lies below a file: no folder can be made there.
  state->store->path.set(store_file() / "config.json");
  Json result = answer("reset_app_to_fresh_start");
  // Error 17 is EEXIST: the place where a folder is needed is taken by a file.
  EXPECT_EQ(result, (Json{{"success", false}, {"error", "File exists (os error 17)"}}));
  // One second is well past the 150 ms delay, so a quit that had been scheduled would show by now.
  app.backend->advance_time(std::chrono::milliseconds(1000));
  EXPECT_FALSE(app.backend->exit_code().has_value());
}

TEST_F(ResetCommands, AiCleanupTestSendsTheStoredLevelAndFillsTheModel) {
  sign_in();
  struct Case {
    Json level;            // stored /aiCleanup/level
    Json model_name;       // modelName argument, null for none
    std::string answer;    // the backend's answer
    std::string sent_level;
    Json result;
  };
  // In order: a missing model name gets the default model; a level that is no string is sent as
  // "balanced"; a model named by the backend wins over the argument "m1"; an empty model name
  // counts as given, and a null answer becomes an object with just the model.
  const Case cases[] = {
      {"high", nullptr, R"({"cleaned":"Hi."})", "high", {{"cleaned", "Hi."}, {"model", "openai/gpt-oss-20b"}}},
      {5, "m1", R"({"cleaned":"Hi."})", "balanced", {{"cleaned", "Hi."}, {"model", "m1"}}},
      {"light", "m1", R"({"model":"backend-model"})", "light", {{"model", "backend-model"}}},
      {"light", "", "null", "light", {{"model", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Clears the requests of the previous case, so exactly one is expected each time.
    backend.reset();
    backend.answer("POST", "/cloud/cleanup", FakeAnswer(200, c.answer));
    state->store->record.with([&](store::StoredAppData& record) {
      record.settings["aiCleanup"] = {{"enabled", true}, {"level", c.level}};
      record.settings["language"] = "de";
    });
    Json reply = answer("test_ai_cleanup", Json{{"text", "hi"}, {"modelName", c.model_name}});
    EXPECT_EQ(reply, (Json{{"success", true}, {"result", c.result}}));
    auto sent = backend.requests_to("POST", "/cloud/cleanup");
    ASSERT_EQ(sent.size(), 1u);
    // Parsed before the comparison, so the order of the keys does not matter here.
    EXPECT_EQ(util::parse_json(sent[0].body).value(),
              (Json{{"text", "hi"},
                    {"cleanupLevel", c.sent_level},
                    {"language", "de"},
                    {"context", {{"appName", nullptr}, {"windowTitle", nullptr}}},
                    {"vocabularyHint", nullptr}}));
  }
}

TEST_F(ResetCommands, AiCleanupTestAnswersErrorsInside) {
  // The command itself succeeds and carries the failure in its answer, so the page gets an object
  // either way.
  EXPECT_EQ(answer("test_ai_cleanup", Json{{"text", "hi"}}),
            (Json{{"success", false}, {"error", "No active session found."}}));
  sign_in();
  backend.answer("POST", "/cloud/cleanup", FakeAnswer(502, R"({"error":"model overloaded"})"));
  EXPECT_EQ(answer("test_ai_cleanup", Json{{"text", "hi"}}),
            (Json{{"success", false}, {"error", "Backend returned 502 Bad Gateway: model overloaded"}}));
  // A missing text is an argument error, which fails the call itself, in contrast to the errors
  // above.
  EXPECT_FALSE(invoke("test_ai_cleanup", Json::object()).ok);
}

TEST_F(ResetCommands, AiConnectionTest) {
  // Signed out, the reply tells the user to sign in; no backend answer has been set up yet.
  EXPECT_EQ(answer("test_ai_connection"),
            (Json{{"connected", false}, {"models", Json::array()}, {"error", "Sign in to use AI cleanup."}}));

  sign_in();
  backend.answer("GET", "/me", FakeAnswer(200, R"({"user":{"email":"ann@example.com"},"profile":null})"));
  EXPECT_EQ(answer("test_ai_connection"),
            (Json{{"connected", true}, {"models", {"whisper-large-v3-turbo", "openai/gpt-oss-20b"}}}));

  // The backend cannot be reached: offline, no error text.
  setenv("API_BASE_URL", ("http://127.0.0.1:" + std::to_string(testing::FakeBackend::closed_port())).c_str(), 1);
  EXPECT_EQ(answer("test_ai_connection"), (Json{{"connected", false}, {"models", Json::array()}}));
}

}  // namespace
}  // namespace talvero::commands
