// A backend that answers late never holds up the main thread: a dictation made
// while a page's request waits is pasted at once, the loop and other commands
// go on answering, one token refresh serves every caller, and a late answer
// never undoes a sign-out. Every held answer is let go before a test ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/fake_microphone_harness.h"
#include "backend/auth_state.h"
#include "backend/keychain_entries.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "support/wait_for.h"

namespace talvero::testing {
namespace {

using namespace std::chrono_literals;
using framework::headless::BridgeReply;

bool is_ready(const std::future<BridgeReply>& reply) { return reply.wait_for(0s) == std::future_status::ready; }

class SlowBackend : public FakeMicrophoneHarness {
 protected:
  void SetUp() override {
    AppHarness::SetUp();
    start_for_cloud_dictation();
    backend.answer("POST", "/cloud/transcriptions", FakeAnswer(200, R"({"text":"Typed meanwhile.","model":"w"})"));
  }

  void TearDown() override {
    backend.release_held();
    finish_processing();
    AppHarness::TearDown();
  }

  // Sends the command and waits until its request reached the backend.
  std::future<BridgeReply> invoke_until_sent(const std::string& command, const Json& payload, const std::string& method,
                                             const std::string& path) {
    auto reply = page->invoke(command, payload);
    EXPECT_TRUE(wait_for([&] { return !backend.requests_to(method, path).empty(); })) << command;
    return reply;
  }

  // Records one second of speech-like audio from the shortcut, stops, and
  // answers whether it was pasted within the wait's bound.
  bool dictation_is_pasted() {
    keys->clear();
    if (!managers::start_recording_session(app.handle(), *audio_manager, managers::TriggerSource::Shortcut)) {
      return false;
    }
    auto stream = host->last_stream();
    if (!stream) return false;
    stream->deliver_f32(std::vector<float>(4800, 0.1f));
    app.backend->manual_clock()->advance(1s);
    if (!managers::stop_recording_session(app.handle(), *audio_manager)) return false;
    return wait_for([&] {
      auto posted = keys->posted();
      return std::find(posted.begin(), posted.end(), "click V") != posted.end();
    });
  }

  Json cached_auth() const { return backend::cached_auth_state(*state->store); }
};

struct PendingCommand {
  const char* command;
  const char* payload;  // JSON
  const char* method;
  const char* path;  // the request the backend holds
};

// A dictation while each of these waits on the backend is uploaded and pasted
// before the backend answers the command's request.
TEST_F(SlowBackend, DictationIsPastedWhileACommandWaitsOnTheBackend) {
  const PendingCommand pending[] = {
      {"refresh_auth_state", "{}", "GET", "/me"},
      {"login", R"({"data":{"email":"ann@example.com","password":"pw"}})", "POST", "/auth/login"},
      {"clear_transcription_history", "{}", "DELETE", "/cloud/transcription-history"},
      {"submit_feedback", R"({"payload":{"message":"hi"}})", "POST", "/feedback"},
  };
  // An answer that keeps the user signed in, whichever request it reaches
  // (the hourly account refresh may ask GET "/me" too).
  const std::string signed_in = R"({"session":{"accessToken":"tok"},"user":{"email":"ann@example.com"},)"
                                R"("profile":{"completed_step":9}})";
  for (const auto& [command, payload, method, path] : pending) {
    SCOPED_TRACE(command);
    backend.answer(method, path, FakeAnswer(200, signed_in).held());
    auto reply = invoke_until_sent(command, util::parse_json(payload).value(), method, path);

    auto uploads_before = backend.requests_to("POST", "/cloud/transcriptions").size();
    EXPECT_TRUE(dictation_is_pasted());
    EXPECT_EQ(backend.requests_to("POST", "/cloud/transcriptions").size(), uploads_before + 1);
    EXPECT_FALSE(is_ready(reply)) << "the held request was answered";

    backend.release_held();
    EXPECT_EQ(reply.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(wait_for([&] { return !audio_manager->is_processing->load(); }));
    backend.reset();
    sign_in();
    backend.answer("POST", "/cloud/transcriptions", FakeAnswer(200, R"({"text":"Typed meanwhile.","model":"w"})"));
  }
}

// While a refresh waits, tasks posted to the main loop run and a page's other
// commands are answered. The bound is far above the figure it prints: a loop
// held by the request answers nothing until the request ends.
TEST_F(SlowBackend, MainLoopAnswersWhileARequestWaits) {
  backend.answer("GET", "/me", FakeAnswer(200, "{}").held());
  auto refresh = invoke_until_sent("refresh_auth_state", Json::object(), "GET", "/me");

  std::chrono::steady_clock::duration slowest{};
  for (int round = 0; round < 50; ++round) {
    auto posted_at = std::chrono::steady_clock::now();
    auto ran = std::make_shared<std::promise<std::chrono::steady_clock::time_point>>();
    ASSERT_TRUE(app.handle().run_on_main([ran] { ran->set_value(std::chrono::steady_clock::now()); }));
    auto ran_at = ran->get_future();
    ASSERT_EQ(ran_at.wait_for(5s), std::future_status::ready) << "the main loop is held";
    slowest = std::max(slowest, ran_at.get() - posted_at);
    std::this_thread::sleep_for(2ms);
  }
  auto settings = page->invoke("get_settings", Json::object());
  ASSERT_EQ(settings.wait_for(5s), std::future_status::ready) << "a page command waits behind the request";
  EXPECT_TRUE(settings.get().ok);
  std::printf("main loop answered within %.3f ms while a request waited\n",
              std::chrono::duration<double, std::milli>(slowest).count());
  EXPECT_FALSE(is_ready(refresh));

  backend.release_held();
  EXPECT_TRUE(refresh.get().ok);
}

// Twenty commands that each need a fresh access token at once: one refresh.
TEST_F(SlowBackend, ConcurrentCommandsShareOneTokenRefresh) {
  state->session->access_token.set(backend::AccessTokenCache{"stale", 1});
  state->session->refresh_token.set("refresh-1");
  backend.answer("POST", "/auth/refresh",
                 FakeAnswer(200, R"({"session":{"accessToken":"fresh","refreshToken":"refresh-2"},)"
                                 R"("user":{"email":"ann@example.com"},"profile":{"completed_step":9}})")
                     .delayed(500ms));
  backend.answer("GET", "/cloud/transcription-history", FakeAnswer(200, R"({"items":[]})"));
  backend.answer("POST", "/feedback", FakeAnswer(200, R"({"ok":true})"));

  std::vector<std::future<BridgeReply>> replies;
  for (int i = 0; i < 20; ++i) {
    replies.push_back(i % 2 == 0 ? page->invoke("get_cloud_transcription_backups", Json::object())
                                 : page->invoke("submit_feedback", Json{{"payload", {{"message", i}}}}));
  }
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(reply.get().ok);
  }
  EXPECT_EQ(backend.requests_to("POST", "/auth/refresh").size(), 1u);
  for (const auto& request : backend.requests()) {
    if (request.path == "/auth/refresh") continue;
    EXPECT_EQ(request.header("Authorization"), "Bearer fresh") << request.path;
  }
}

// Account commands run one at a time in the order asked: a sign-out sent while
// a refresh waits runs after it, and the user ends signed out.
TEST_F(SlowBackend, SignOutAfterAWaitingRefreshEndsSignedOut) {
  state->session->refresh_token.set("refresh-1");
  backend.answer("GET", "/me", FakeAnswer(200, R"({"user":{"email":"ann@example.com"},"profile":{}})").held());
  auto refresh = invoke_until_sent("refresh_auth_state", Json::object(), "GET", "/me");
  auto logout = page->invoke("logout", Json::object());
  EXPECT_FALSE(logout.wait_for(300ms) == std::future_status::ready) << "the sign-out overtook the refresh";

  backend.release_held();
  auto refreshed = refresh.get();
  auto signed_out = logout.get();
  ASSERT_TRUE(refreshed.ok && signed_out.ok);
  EXPECT_EQ(refreshed.value["authenticated"], true);
  EXPECT_EQ(signed_out.value["authState"]["authenticated"], false);
  EXPECT_EQ(cached_auth()["authenticated"], false);
  EXPECT_EQ(backend.requests_to("POST", "/auth/logout").size(), 1u);
}

// A sign-out does not wait for a token refresh that a history command started,
// and the refresh's late answer neither signs the user back in nor leaves a
// refresh token behind.
TEST_F(SlowBackend, LateTokenRefreshAfterSignOutIsDropped) {
  state->session->access_token.set(backend::AccessTokenCache{"stale", 1});
  state->session->refresh_token.set("refresh-1");
  backend.answer("POST", "/auth/refresh",
                 FakeAnswer(200, R"({"session":{"accessToken":"late","refreshToken":"refresh-late"},)"
                                 R"("user":{"email":"ann@example.com"},"profile":{}})")
                     .held());
  auto backups = invoke_until_sent("get_cloud_transcription_backups", Json::object(), "POST", "/auth/refresh");

  auto logout = page->invoke("logout", Json::object());
  ASSERT_EQ(logout.wait_for(10s), std::future_status::ready) << "the sign-out waited for the refresh";
  EXPECT_TRUE(logout.get().ok);

  backend.release_held();
  ASSERT_EQ(backups.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(cached_auth()["authenticated"], false);
  EXPECT_FALSE(state->session->access_token.get());
  EXPECT_FALSE(state->session->refresh_token.get());
  EXPECT_FALSE(keychain->peek(std::string(backend::kRefreshTokenEntry)));
  EXPECT_EQ(state->store->record.get().auth_session, std::nullopt);
}

}  // namespace
}  // namespace talvero::testing
