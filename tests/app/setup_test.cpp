#include "app/setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/setup_secrets.h"
#include "app/app_harness.h"
#include "backend/session_tokens.h"
#include "managers/recording_services.h"
#include "platform/fake/fake_accessibility_trust.h"
#include "platform/fake/fake_audio_host.h"
#include "platform/fake/fake_key_source.h"
#include "support/wait_for.h"

namespace talvero::app {
namespace {

using testing::AppHarness;
using util::Json;

// A store file of an earlier build: the marker set, tokens still inside the
// stored sign-in answer.
std::string store_with_tokens(const std::string& expires_at) {
  Json record = {{"version", 1},
                 {"settings", {{"launchAtStartup", false}, {"selectedMicrophone", "USB Mic"}}},
                 {"authSession",
                  {{"session",
                    {{"accessToken", "acc-1"}, {"refreshToken", "ref-1"}, {"accessTokenExpiresAt", expires_at}}}}},
                 {"cachedAuthState", nullptr},
                 {"rememberMe", {{"email", "ann@example.com"}, {"enabled", false}}},
                 {"onboardingCompleted", false},
                 {"hasSignedInBefore", true},
                 {"transcriptionHistory", Json::array()},
                 {"migratedFromElectron", "electron-v1"},
                 {"syncSuppressedUntilMs", 0}};
  return record.dump();
}

using SetupHook = AppHarness;

TEST_F(SetupHook, AFirstStartWritesTheDefaultRecordAndFindsNoSecret) {
  start();
  Json record = stored_record();
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["migratedFromElectron"], "electron-v1");
  EXPECT_EQ(record["settings"]["sttEngine"], "parakeet");
  EXPECT_EQ(state->store->path.get(), store_file());
  EXPECT_EQ(launch_calls(), std::vector<bool>{true});
  EXPECT_EQ(microphone(), std::nullopt);
  EXPECT_FALSE(state->session->access_token.get().has_value());
  EXPECT_FALSE(state->session->refresh_token.get().has_value());
  EXPECT_FALSE(state->session->remembered_password.get().has_value());
  EXPECT_EQ(keychain->size(), 0u);
}

// The closures setup stores in managed states (the overlay calls, the account
// refresh's event sink) hold the application weakly: once the application is
// dropped, its states are freed instead of keeping each other alive.
TEST_F(SetupHook, TheManagedStatesAreFreedOnceTheApplicationIsGone) {
  auto recording = std::make_shared<managers::RecordingServices>();
  recording->store = state->store;
  std::weak_ptr<managers::RecordingServices> watched = recording;
  app.builder.manage(std::move(recording));
  start();
  ASSERT_TRUE(watched.lock()->overlay.show_state);

  page.reset();
  app.stop(0);
  app.app = framework::App();
  EXPECT_TRUE(watched.expired());
}

// The pages hear of the sound system's changes without asking, from a first
// device snapshot taken at start.
TEST_F(SetupHook, MicrophoneChangesReachThePages) {
  auto host = std::make_shared<platform::fake::FakeAudioHost>();
  auto recording = std::make_shared<managers::RecordingServices>();
  recording->store = state->store;
  recording->audio_host = host;
  app.builder.manage(std::move(recording));
  start();
  ASSERT_TRUE(testing::wait_for([&] { return host->refreshes() == 1; }));

  host->set_default_device(std::nullopt);
  auto heard = [&] {
    for (const auto& e : page->received_events())
      if (e.event == "microphones-changed") return true;
    return false;
  };
  EXPECT_TRUE(testing::wait_for(heard));
}

// The shortcut manager and the key listener run on taps of the managed key
// source: with the default shortcut "Fn", Fn's press and release reach the
// pages from both. Both threads end, closing their taps, once the
// application is gone.
TEST_F(SetupHook, KeyboardThreadsHearFnAndEndWithTheApplication) {
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  app.builder.manage(std::shared_ptr<platform::KeySource>(source));
  app.builder.manage(std::shared_ptr<platform::AccessibilityTrust>(
      std::make_shared<platform::fake::FakeAccessibilityTrust>()));
  auto recording = std::make_shared<managers::RecordingServices>();
  recording->store = state->store;
  app.builder.manage(std::move(recording));
  audio_manager->is_processing->store(true);  // the press is heard, but starts no recording
  start();

  ASSERT_TRUE(testing::wait_for([&] { return source->open_taps() == 2; }));
  // When the manager's first pass has registered "Fn" cannot be seen from
  // here, so Fn is pressed and released until the pages hear a release. The
  // key listener is a tap of its own: its events are waited for as well.
  auto heard = [&](const std::string& name, const std::string& type) {
    for (const auto& e : page->received_events())
      if (e.event == name && e.payload == Json{{"type", type}}) return true;
    return false;
  };
  ASSERT_TRUE(testing::wait_for([&] {
    source->push({platform::KeyEventKind::FlagsChanged, 0x3F, platform::kFlagFn});
    source->push({platform::KeyEventKind::FlagsChanged, 0x3F, 0});
    return heard("shortcut-keys-event", "up") && heard("fn-key-event", "down") && heard("fn-key-event", "up");
  }));
  EXPECT_TRUE(heard("shortcut-keys-event", "down"));

  // The threads sleep until woken: they end when the application, and with
  // it the state it owns, goes.
  page.reset();
  app.stop(0);
  app.app = framework::App();
  state.reset();
  EXPECT_TRUE(testing::wait_for([&] { return source->open_taps() == 0; }));
}

TEST_F(SetupHook, TokensOfAnOlderStoreMoveToMemoryAndTheKeychainAndLeaveTheFile) {
  // The refresh thread's first pass refreshes the expired token; a server
  // failure there keeps everything as it was.
  backend.answer("POST", "/auth/refresh", testing::FakeAnswer(503, "{}"));
  write_store(store_with_tokens("1969-12-31T23:59:59Z"));
  start();

  EXPECT_EQ(state->session->refresh_token.get(), "ref-1");
  EXPECT_EQ(keychain->peek("refresh-token"), "ref-1");
  auto access = state->session->access_token.get();
  ASSERT_TRUE(access.has_value());
  EXPECT_EQ(access->token, "acc-1");
  EXPECT_EQ(access->expires_at_ms, 0u);  // before 1970
  auto text = util::read_file(store_file()).value();
  EXPECT_EQ(text.find("acc-1"), std::string::npos);
  EXPECT_EQ(text.find("ref-1"), std::string::npos);

  // The stored settings act on the system: launch at login off, the microphone set.
  EXPECT_EQ(launch_calls(), std::vector<bool>{false});
  EXPECT_EQ(microphone(), "USB Mic");

  // The hourly refresh started at once with the restored refresh token.
  ASSERT_TRUE(backend.wait_for_requests(1, std::chrono::seconds(10)));
  auto refresh = backend.requests_to("POST", "/auth/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].body, R"({"refreshToken":"ref-1"})");
}

TEST(RestoreLoadedSecrets, WorksOutTheAccessTokenExpiry) {
  static constexpr std::uint64_t now = 1772366400000;
  backend::AccountServices services;
  auto clock = std::make_shared<util::ManualClock>();
  clock->set_wall_time(util::WallTime(std::chrono::milliseconds(now)));
  services.clock = clock;
  struct Case {
    std::optional<std::string> expires_at;
    std::uint64_t expected;
  };
  for (const Case& c : {Case{"2030-01-01T00:00:00Z", 1893456000000}, Case{"1969-12-31T23:59:59Z", 0},
                        Case{"tomorrow", now + 900000}, Case{std::nullopt, now + 900000}}) {
    AppState state;
    store::LoadedStore loaded;
    loaded.stored_access_token = "acc";
    loaded.stored_access_token_expires_at = c.expires_at;
    restore_loaded_secrets(services, state, loaded);
    ASSERT_TRUE(state.session->access_token.get().has_value());
    EXPECT_EQ(state.session->access_token.get()->expires_at_ms, c.expected) << c.expires_at.value_or("(none)");
  }
}

TEST(RestoreLoadedSecrets, PrefersTheImportedRefreshToken) {
  AppState state;
  store::LoadedStore loaded;
  loaded.migrated_refresh_token = "imported";
  loaded.stored_refresh_token = "stored";
  loaded.migrated_password = "pw";
  restore_loaded_secrets(backend::AccountServices{}, state, loaded);
  EXPECT_EQ(state.session->refresh_token.get(), "imported");
  EXPECT_EQ(state.session->remembered_password.get(), "pw");
  EXPECT_FALSE(state.session->access_token.get().has_value());
}

// The earlier version's remembered password is read only while remember-me is on.
TEST_F(SetupHook, TheEarlierStorePasswordIsTakenOnlyWhileRememberMeIsEnabled) {
  std::filesystem::path legacy = config_home / "Talvero";
  std::filesystem::create_directories(legacy);
  ASSERT_TRUE(util::write_file_atomically(legacy / "config.json", legacy / "t.tmp",
                                          R"({"rememberMe":{"encryptedPassword":"plain:c2VjcmV0"}})")
                  .ok());
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    AppState direct;
    direct.store->path.set(store_file());
    direct.store->record.with([&](store::StoredAppData& record) {
      record.remember_me = Json{{"email", "ann@example.com"}, {"enabled", enabled}};
    });
    auto fresh_keychain = std::make_shared<platform::FakeKeychain>();
    backend::AccountServices services;
    services.keychain = fresh_keychain;
    sync_remembered_password(services, direct);
    std::optional<std::string> expected = enabled ? std::optional<std::string>("secret") : std::nullopt;
    EXPECT_EQ(direct.session->remembered_password.get(), expected);
    EXPECT_EQ(fresh_keychain->peek("remember-password"), expected);
  }
}

TEST_F(SetupHook, AKeychainPasswordIsRememberedWithoutReadingTheEarlierStore) {
  ASSERT_TRUE(keychain->set("remember-password", "from-keychain").ok());
  start();
  EXPECT_EQ(state->session->remembered_password.get(), "from-keychain");
}

TEST_F(SetupHook, AStoreThatIsNotTextStopsTheStartWith101) {
  write_store(std::string("{\"version\": 1, \"x\": \"\xff\"}"));
  ::testing::internal::CaptureStderr();
  start();
  int code = app.wait_for_end();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_NE(err.find("Failed to setup app: stream did not contain valid UTF-8\n"), std::string::npos) << err;
}

TEST_F(SetupHook, ALaunchAtLoginFailureIsPrintedAndTheStartGoesOn) {
  launch_log->failure = "autostart folder is read-only";
  ::testing::internal::CaptureStderr();
  start();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("failed to sync launch at startup setting: autostart folder is read-only\n"), std::string::npos)
      << err;
  EXPECT_EQ(state->store->path.get(), store_file());
  EXPECT_TRUE(invoke("get_settings").ok);
}

}  // namespace
}  // namespace talvero::app
