#pragma once
// A headless application as the product builds it for the settings, reset and
// account commands: the real setup hook and dispatcher, a fake keychain, a
// recorded launch-at-login service, the fake backend (API_BASE_URL) and fresh
// XDG data and config folders per test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/setup.h"
#include "commands/dispatch_command.h"
#include "framework/headless/fake_page.h"
#include "framework/launch_at_login.h"
#include "framework/test_app.h"
#include "managers/audio_recording_manager.h"
#include "platform/fake/fake_keychain.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_home.h"
#include "util/file_io.h"
#include "util/json.h"

namespace talvero::testing {

using util::Json;

// What the application asked of the launch-at-login service.
struct LaunchAtLoginLog {
  std::mutex mutex;
  std::vector<bool> calls;  // true: enable, false: disable
  std::optional<std::string> failure;
};

class FakeLaunchAtLogin final : public framework::LaunchAtLogin {
 public:
  explicit FakeLaunchAtLogin(std::shared_ptr<LaunchAtLoginLog> log) : log_(std::move(log)) {}
  util::Status enable() override { return record(true); }
  util::Status disable() override { return record(false); }
  util::Result<bool> is_enabled() const override { return util::fail("not recorded"); }

 private:
  util::Status record(bool enabled) {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back(enabled);
    if (log_->failure) return util::fail(*log_->failure);
    return {};
  }
  std::shared_ptr<LaunchAtLoginLog> log_;
};

class AppHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    data_home = make_temp_dir("data");
    config_home = make_temp_dir("config");
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("API_BASE_URL", backend.base_url().c_str(), 1);
  }
  void TearDown() override {
    app.stop(0);
    unsetenv("API_BASE_URL");
  }

  // Builds and runs the application; the setup hook has run when this returns.
  void start() {
    app.builder.service(std::make_unique<FakeLaunchAtLogin>(launch_log));
    app.builder.manage(state);
    app.builder.manage(audio_manager);
    app.builder.manage(std::shared_ptr<platform::Keychain>(keychain));
    app.builder.setup(app::setup_app);
    app.builder.invoke_handler(commands::dispatch_command);
    app.start();
    page = std::make_unique<framework::headless::FakePage>(app.backend, "main");
  }

  framework::headless::BridgeReply invoke(const std::string& command, const Json& payload = Json::object()) {
    return page->invoke(command, payload).get();
  }
  // The answer of a command that must succeed.
  Json answer(const std::string& command, const Json& payload = Json::object()) {
    auto reply = invoke(command, payload);
    EXPECT_TRUE(reply.ok) << command << ": " << reply.error;
    return reply.value;
  }

  std::filesystem::path store_dir() const { return data_home / "com.talverohq.desktop"; }
  std::filesystem::path store_file() const { return store_dir() / "config.json"; }
  void write_store(const std::string& text) const {
    ASSERT_TRUE(util::create_directories(store_dir()).ok());
    ASSERT_TRUE(util::write_file_atomically(store_file(), store_dir() / "t.tmp", text).ok());
  }
  Json stored_record() const {
    auto text = util::read_file(store_file());
    if (!text) return Json();
    auto parsed = util::parse_json(text.value());
    return parsed ? parsed.value() : Json();
  }
  std::vector<bool> launch_calls() const {
    std::lock_guard lock(launch_log->mutex);
    return launch_log->calls;
  }
  std::optional<std::string> microphone() const {
    return audio_manager->selected_microphone.with([](const auto& value) { return value; });
  }
  // Signed in and online, with an access token that needs no refresh.
  void sign_in(const std::string& token = "tok") const;

  // The requests other than GET, once at least `count` of them arrived or a
  // deadline passed. (The account refresh started at setup may ask GET "/me"
  // at any time once a test signs in.)
  std::vector<RecordedRequest> wait_for_changes(std::size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::vector<RecordedRequest> changes;
      std::size_t total = 0;
      for (auto& request : backend.requests()) {
        ++total;
        if (request.method != "GET") changes.push_back(std::move(request));
      }
      if (changes.size() >= count || std::chrono::steady_clock::now() > deadline) return changes;
      (void)backend.wait_for_requests(total + 1, std::chrono::milliseconds(100));
    }
  }

  std::filesystem::path data_home;
  std::filesystem::path config_home;
  FakeBackend backend;
  std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
  std::shared_ptr<managers::AudioRecordingManager> audio_manager =
      std::make_shared<managers::AudioRecordingManager>();
  std::shared_ptr<platform::FakeKeychain> keychain = std::make_shared<platform::FakeKeychain>();
  std::shared_ptr<LaunchAtLoginLog> launch_log = std::make_shared<LaunchAtLoginLog>();
  framework::testing::TestApp app;
  std::unique_ptr<framework::headless::FakePage> page;
};

inline Json signed_in_auth_state() {
  return Json{{"authenticated", true},
              {"offline", false},
              {"user", {{"email", "ann@example.com"}}},
              {"profile", {{"completed_step", 9}}},
              {"needsOnboarding", false},
              {"lastSyncedAt", "2026-03-01T12:00:00+00:00"}};
}

inline void AppHarness::sign_in(const std::string& token) const {
  state->store->record.with([](store::StoredAppData& record) { record.cached_auth_state = signed_in_auth_state(); });
  state->session->access_token.set(backend::AccessTokenCache{token, 4102444800000});  // 2100-01-01
}

}  // namespace talvero::testing
