// Access token cache, refresh, applying answers and finding a refresh token.

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "account_fixture.h"
#include "backend/auth_state.h"
#include "backend/keychain_entries.h"
#include "backend/session_tokens.h"
#include "store/load_store.h"
#include "store/settings.h"
#include "support/nested_json.h"

namespace talvero::backend {
namespace {

using testing::AccountTest;
using testing::auth_answer;
using testing::FakeAnswer;
using testing::FakeBackend;
using testing::kStartMs;

// Checks how a session gets, keeps and drops its tokens, from a cached access token through a
// refresh to a sign-out. A typical test signs in by applying a login answer, lets the access token
// run out, queues an answer for /auth/refresh and calls ensure_access_token. It then compares the
// places that have to agree afterwards: the session in memory, the keychain, the store record and
// the list of events. Tests queue their refresh answer after sign_in, because sign_in resets the
// backend at its end. The last tests hold or delay the answer, so that other callers, a sign-out
// or a new sign-in fall in the middle of a refresh.
class SessionTokensTest : public AccountTest {
 protected:
  // Signed in through an applied login answer, holding refresh token "r1".
  void sign_in() {
    // A failed ASSERT leaves only this helper, not the test that called it, so a broken login
    // shows here first and then as further failures in the caller.
    ASSERT_TRUE(
        apply_auth_response(services, *state->store, *state->session, auth_answer("a1", "r1"), "/auth/login").ok());
    // Forgets the requests seen so far. Tests that sign in once per round need this to find
    // exactly one refresh request in each round.
    backend.reset();
  }
  // Keeps the token text but sets its expiry to the clock's present time. With 0 ms left it is
  // inside the 30000 ms margin, so the next ensure_access_token has to refresh.
  void expire_access_token() { set_access_token(*state->session, "a1", static_cast<std::uint64_t>(kStartMs)); }
};

TEST_F(SessionTokensTest, CachedTokenIsUsedOnlyBeyondTheMargin) {
  set_refresh_token(*state->session, "r1");
  // Queued before the first call on purpose: if that call refreshed by mistake, it would return
  // "fresh" instead of "cached".
  answer("POST", "/auth/refresh", 200, auth_answer("fresh", "r2"));

  // 30001 ms left is one more than the margin, so the cached token is returned without a request.
  set_access_token(*state->session, "cached", static_cast<std::uint64_t>(kStartMs) + 30001);
  EXPECT_EQ(ensure_access_token(services, *state->store, *state->session).value(), "cached");
  EXPECT_TRUE(backend.requests().empty());

  // Exactly 30000 ms left no longer counts as beyond the margin, so the same token is now
  // replaced.
  set_access_token(*state->session, "cached", static_cast<std::uint64_t>(kStartMs) + 30000);
  EXPECT_EQ(ensure_access_token(services, *state->store, *state->session).value(), "fresh");
  auto refreshes = backend.requests_to("POST", "/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refreshToken":"r1"})");
  // The refresh token in the body is the only credential sent; the stale access token does not go
  // along as a header.
  EXPECT_EQ(refreshes[0].header("Authorization"), std::nullopt);
}

TEST_F(SessionTokensTest, RefreshStoresTheNewTokensAndAnnouncesTheState) {
  sign_in();
  expire_access_token();
  // Counted after sign_in, so that the comparison below sees only the events of the refresh
  // itself.
  std::size_t events_before = events->size();
  answer("POST", "/auth/refresh", 200, auth_answer("a2", "r2", nullptr));

  ASSERT_EQ(ensure_access_token(services, *state->store, *state->session).value(), "a2");
  // No expiry in the answer: fifteen minutes from now.
  EXPECT_EQ(state->session->access_token.get()->expires_at_ms, static_cast<std::uint64_t>(kStartMs) + 900000);
  EXPECT_EQ(session_refresh_token(*state->session), "r2");
  // The new refresh token has to reach the keychain as well as the session. Otherwise a later
  // start would read the replaced "r1" from there.
  EXPECT_EQ(keychain->peek("refresh-token"), "r2");
  ASSERT_EQ(events->size(), events_before + 1);
  EXPECT_EQ(events->all().back().first, "auth-state-changed");
}

TEST_F(SessionTokensTest, RefreshWithoutNewRefreshTokenKeepsTheOldOne) {
  sign_in();
  expire_access_token();
  Json refresh_answer = auth_answer("a2", "unused");
  // The answer brings a new access token but says nothing about the refresh token. Taking that as
  // "none" would wipe "r1" and leave the next refresh with nothing to send.
  refresh_answer["session"].erase("refreshToken");
  answer("POST", "/auth/refresh", 200, refresh_answer);

  ASSERT_EQ(ensure_access_token(services, *state->store, *state->session).value(), "a2");
  EXPECT_EQ(session_refresh_token(*state->session), "r1");
  EXPECT_EQ(keychain->peek("refresh-token"), "r1");
}

TEST_F(SessionTokensTest, RefreshAnswerWithoutAccessTokenIsAppliedButFails) {
  sign_in();
  expire_access_token();
  std::size_t events_before = events->size();
  // The session part holds a refresh token but no access token. The answer is applied first and
  // the access token looked for afterwards, so the caller gets an error although the user is
  // replaced and an event goes out.
  answer("POST", "/auth/refresh", 200, Json{{"session", {{"refreshToken", "r2"}}}, {"user", {{"email", "b@x"}}}});

  auto token = ensure_access_token(services, *state->store, *state->session);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "Backend refresh did not return an access token.");
  EXPECT_EQ(cached_auth_state(*state->store)["user"], Json({{"email", "b@x"}}));
  EXPECT_EQ(events->size(), events_before + 1);
}

TEST_F(SessionTokensTest, RejectedRefreshSignsOutWithoutEvent) {
  // These three statuses mean that the refresh token itself is refused, so trying again cannot
  // help and every trace of the session goes. Each round signs in anew because the round before
  // ended signed out.
  for (int status : {400, 401, 403}) {
    sign_in();
    expire_access_token();
    std::size_t events_before = events->size();
    answer("POST", "/auth/refresh", status, Json{{"error", "invalid"}});

    auto token = ensure_access_token(services, *state->store, *state->session);
    ASSERT_FALSE(token.ok());
    // Only the start of the message is compared, for example "HTTP status client error (401", so
    // the wording after the status may vary.
    EXPECT_TRUE(token.error().starts_with("HTTP status client error (" + std::to_string(status)));
    EXPECT_EQ(session_refresh_token(*state->session), std::nullopt);
    EXPECT_EQ(state->session->access_token.get(), std::nullopt);
    EXPECT_EQ(keychain->peek("refresh-token"), std::nullopt);
    EXPECT_EQ(cached_auth_state(*state->store), signed_out_auth_state());
    EXPECT_EQ(state->store->record.get().auth_session, std::nullopt);
    // No event is sent for this sign-out; the caller learns of it from the returned error alone.
    EXPECT_EQ(events->size(), events_before) << status;
  }
}

// A passing server fault must not sign the user out for good.
TEST_F(SessionTokensTest, ServerFaultDuringRefreshKeepsTheSession) {
  // 408, 429 and 404 are in the 4xx range, yet they are treated like the 5xx faults and not like a
  // refusal. The HTML page with status 200 shows that a good status is not enough either: the body
  // has to be a usable answer.
  const std::vector<FakeAnswer> faults = {FakeAnswer(500), FakeAnswer(502), FakeAnswer(503), FakeAnswer(408),
                                          FakeAnswer(429), FakeAnswer(404),
                                          FakeAnswer(200, "<html>", "text/html")};
  for (const auto& fault : faults) {
    sign_in();
    expire_access_token();
    // The whole state is kept for comparison, so a changed offline mark would be noticed as well
    // as a sign-out.
    Json signed_in = cached_auth_state(*state->store);
    std::size_t events_before = events->size();
    backend.answer("POST", "/auth/refresh", fault);

    EXPECT_FALSE(ensure_access_token(services, *state->store, *state->session).ok());
    EXPECT_EQ(session_refresh_token(*state->session), "r1") << fault.status;
    EXPECT_EQ(keychain->peek("refresh-token"), "r1");
    EXPECT_EQ(cached_auth_state(*state->store), signed_in);
    EXPECT_EQ(events->size(), events_before);
  }
}

TEST_F(SessionTokensTest, UnreachableBackendGoesOfflineAndRecovers) {
  sign_in();
  expire_access_token();
  std::size_t events_before = events->size();
  // Nothing listens on this port, so the request fails without any HTTP answer. That case is told
  // apart from a server fault: it marks the state offline, while a 503 leaves the state as it was.
  std::string down = "http://127.0.0.1:" + std::to_string(FakeBackend::closed_port());
  setenv("API_BASE_URL", down.c_str(), 1);

  auto token = ensure_access_token(services, *state->store, *state->session);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "error sending request for url (" + down + "/auth/refresh)");
  Json offline = cached_auth_state(*state->store);
  EXPECT_EQ(offline["offline"], true);
  // Offline is not signed out: the user stays authenticated and known, and only the cloud becomes
  // unavailable.
  EXPECT_EQ(offline["authenticated"], true);
  EXPECT_EQ(offline["user"]["email"], "ann@example.com");
  EXPECT_FALSE(cloud_available(*state->store));
  ASSERT_EQ(events->size(), events_before + 1);
  EXPECT_EQ(events->all().back().second, offline);
  EXPECT_EQ(session_refresh_token(*state->session), "r1");
  EXPECT_EQ(keychain->peek("refresh-token"), "r1");

  // The address is switched back within the same session. The kept "r1" is enough to refresh
  // without a new login, and applying that answer clears the offline mark.
  setenv("API_BASE_URL", backend.base_url().c_str(), 1);
  answer("POST", "/auth/refresh", 200, auth_answer("a2", "r2"));
  EXPECT_EQ(ensure_access_token(services, *state->store, *state->session).value(), "a2");
  EXPECT_EQ(cached_auth_state(*state->store)["offline"], false);
}

TEST_F(SessionTokensTest, NoRefreshTokenAnywhere) {
  // Without a refresh token in the session, the keychain or the store there is nothing to send, so
  // the call fails before any request and changes no state that would need an event.
  auto token = ensure_access_token(services, *state->store, *state->session);
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), "No active session found.");
  EXPECT_TRUE(backend.requests().empty());
  EXPECT_EQ(events->size(), 0u);
}

TEST_F(SessionTokensTest, AppliedAnswerKeepsTokensOutOfTheStoreFile) {
  auto applied = apply_auth_response(services, *state->store, *state->session,
                                     auth_answer("secret-access", "secret-refresh"), "/auth/login");
  ASSERT_TRUE(applied.ok()) << applied.error();

  std::string file = store_file_text();
  // The user and the expiry time do belong in the file. Finding them proves that the answer was
  // saved, so the missing tokens below mean something.
  EXPECT_NE(file.find("ann@example.com"), std::string::npos);
  EXPECT_NE(file.find("2099-01-01T00:00:00Z"), std::string::npos);
  EXPECT_EQ(file.find("secret-access"), std::string::npos);
  EXPECT_EQ(file.find("secret-refresh"), std::string::npos);
  EXPECT_EQ(keychain->peek("refresh-token"), "secret-refresh");
  EXPECT_EQ(state->session->access_token.get()->token, "secret-access");
  // This is 2099-01-01T00:00:00Z, the expiry text found in the file above, as milliseconds since
  // 1970.
  EXPECT_EQ(state->session->access_token.get()->expires_at_ms, 4070908800000u);

  auto record = state->store->record.get();
  EXPECT_FALSE(record.auth_session->at("session").contains("accessToken"));
  EXPECT_TRUE(record.has_signed_in_before);
  EXPECT_FALSE(record.onboarding_completed);  // completed_step 3, not done
  // The caller is handed the same state that is cached in the record, so the two cannot differ.
  EXPECT_EQ(record.cached_auth_state, applied.value());
  EXPECT_EQ(applied.value()["needsOnboarding"], true);
  EXPECT_EQ(applied.value()["lastSyncedAt"], "2026-03-01T12:00:00+00:00");
}

// A sign-in answer too deep for the store file must not be saved: the next
// start would find the file unreadable and reset the settings and history.
TEST_F(SessionTokensTest, AnswerTooDeepForTheStoreIsRefusedAndARestartLosesNothing) {
  state->store->record.with([](store::StoredAppData& record) {
    record.settings["language"] = "de";
    record.migrated_from_electron = "electron-v1";
  });
  // Saved before the first answer, so that the file holds a language and history mark that a bad
  // save could destroy.
  ASSERT_TRUE(store::save_store(*state->store).ok());
  struct Case {
    int levels;  // of `extra`; the answer object and the record add two
    bool applied;
  };
  // 126 levels and the two around them make 128, the most that is allowed; 127 make 129 and are
  // refused; 129 are too many even alone. The accepted case must come first, because the later
  // rounds expect to find its answer still in the file.
  for (const Case c : {Case{126, true}, Case{127, false}, Case{129, false}}) {
    SCOPED_TRACE(c.levels);
    const std::string file_before = store_file_text();
    Json answer = auth_answer("a", "r");
    answer["extra"] = testing::nested_arrays(c.levels);
    auto applied = apply_auth_response(services, *state->store, *state->session, answer, "/auth/login");
    EXPECT_EQ(applied.ok(), c.applied);
    if (!c.applied) {
      EXPECT_EQ(applied.error(), "nesting deeper than 128 levels");
      EXPECT_EQ(store_file_text(), file_before);
    }

    // Reads the file from disk as a new start would. After a refused answer it must still give the
    // 126 levels saved in the first round.
    auto restarted = store::load_store(folder, store::default_settings(), util::ManualClock());
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    EXPECT_EQ(restarted.value().data.settings["language"], "de");
    ASSERT_TRUE(restarted.value().data.auth_session);
    EXPECT_EQ(restarted.value().data.auth_session->at("extra"), testing::nested_arrays(126));
  }
}

TEST_F(SessionTokensTest, OnlySignUpTurnsCloudBackupOn) {
  // Set to false first, so that a login that leaves the setting alone differs from one that turns
  // it on. The two calls below pass equal answers, so only the path can make the difference.
  state->store->record.with([](store::StoredAppData& record) { record.settings["cloudBackupEnabled"] = false; });
  ASSERT_TRUE(apply_auth_response(services, *state->store, *state->session, auth_answer("a", "r"), "/auth/login").ok());
  EXPECT_EQ(state->store->record.get().settings["cloudBackupEnabled"], false);
  ASSERT_TRUE(
      apply_auth_response(services, *state->store, *state->session, auth_answer("a", "r"), "/auth/signup").ok());
  EXPECT_EQ(state->store->record.get().settings["cloudBackupEnabled"], true);
}

TEST_F(SessionTokensTest, KeychainWriteFailureFailsTheSignInAndStoresNothing) {
  keychain->fail_writes_with("Couldn't access platform secure storage: no service");
  // The keychain has to be written before the record changes. In the other order a failure here
  // would leave a record that looks signed in, with no refresh token for the next start.
  auto before = state->store->record.get();

  auto applied = apply_auth_response(services, *state->store, *state->session, auth_answer("a", "r"), "/auth/login");
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(), "Couldn't access platform secure storage: no service");
  EXPECT_EQ(state->store->record.get(), before);
  EXPECT_EQ(store_file_text(), "");
  EXPECT_EQ(events->size(), 0u);
}

TEST_F(SessionTokensTest, StoreSaveFailureFailsWithoutEvent) {
  // Without a path the save cannot succeed. The event may follow only a successful save, or
  // listeners would hear of a sign-in that the caller is told has failed.
  state->store->path.set(std::nullopt);
  auto applied = apply_auth_response(services, *state->store, *state->session, auth_answer("a", "r"), "/auth/login");
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(), "Store is not initialized");
  EXPECT_EQ(events->size(), 0u);
}

TEST_F(SessionTokensTest, RefreshTokenSources) {
  // The keychain comes first.
  ASSERT_TRUE(keychain->set("refresh-token", "from-keychain").ok());
  EXPECT_EQ(load_refresh_token(services, *state->store, *state->session), "from-keychain");
  // Loading also puts the token into the session.
  EXPECT_EQ(session_refresh_token(*state->session), "from-keychain");
  ASSERT_TRUE(keychain->remove("refresh-token").ok());

  // Then an applied answer that carried its refresh token at the top level.
  Json answer = auth_answer("a", "unused");
  answer["session"].erase("refreshToken");
  answer["refreshToken"] = "from-answer";
  ASSERT_TRUE(apply_auth_response(services, *state->store, *state->session, answer, "/auth/login").ok());
  // Applying takes the token out of the answer before saving, wherever it stood, and puts it in
  // the keychain. The load below therefore finds it there and not in the record.
  EXPECT_EQ(store_file_text().find("from-answer"), std::string::npos);
  EXPECT_EQ(load_refresh_token(services, *state->store, *state->session), "from-answer");
  EXPECT_EQ(keychain->peek("refresh-token"), "from-answer");
  EXPECT_FALSE(state->store->record.get().auth_session->contains("refreshToken"));

  // A blank session token hides the top-level one.
  ASSERT_TRUE(keychain->remove("refresh-token").ok());
  // Written straight into the record, because applying an answer would strip both tokens. The
  // empty result also shows that the loader does not fall back on a token the session got earlier.
  state->store->record.with([](store::StoredAppData& record) {
    record.auth_session = Json{{"session", {{"refreshToken", "  "}}}, {"refreshToken", "top"}};
  });
  EXPECT_EQ(load_refresh_token(services, *state->store, *state->session), std::nullopt);

  // The earlier version's store only while signed in.
  services.legacy_refresh_token = [](const std::filesystem::path&) { return std::optional<std::string>("legacy"); };
  state->store->record.with([](store::StoredAppData& record) { record.cached_auth_state.reset(); });
  EXPECT_EQ(load_refresh_token(services, *state->store, *state->session), std::nullopt);
  state->store->record.with([](store::StoredAppData& record) {
    record.cached_auth_state = Json{{"authenticated", true}};
  });
  EXPECT_EQ(load_refresh_token(services, *state->store, *state->session), "legacy");
  // A token found in the earlier store is copied to the keychain, which is asked first at the next
  // load.
  EXPECT_EQ(keychain->peek("refresh-token"), "legacy");
}

// Callers that find the token stale while a refresh is under way share its
// outcome, a success or a failure: one request for all of them.
TEST_F(SessionTokensTest, ConcurrentCallersShareOneRefresh) {
  // The delay of 300 ms keeps the first request open long enough for the other threads to arrive
  // while it is still running.
  const std::vector<FakeAnswer> outcomes = {
      FakeAnswer(200, util::to_json_text(auth_answer("a2", "r2"))).delayed(std::chrono::milliseconds(300)),
      FakeAnswer(503).delayed(std::chrono::milliseconds(300))};
  for (const auto& outcome : outcomes) {
    sign_in();
    expire_access_token();
    backend.answer("POST", "/auth/refresh", outcome);
    // Each slot starts as a failure, so a caller that never stored its result would stand out in
    // the successful round. The vector keeps its size, so the references held by the threads stay
    // valid.
    std::vector<util::Result<std::string>> tokens(20, util::fail("not run"));
    {
      // The threads join when this vector is destroyed at the end of the inner block. Without that
      // block the results would be read while callers still write them.
      std::vector<std::jthread> callers;
      for (auto& token : tokens) {
        callers.emplace_back([&] { token = ensure_access_token(services, *state->store, *state->session); });
      }
    }
    EXPECT_EQ(backend.requests_to("POST", "/auth/refresh").size(), 1u) << outcome.status;
    for (const auto& token : tokens) {
      EXPECT_EQ(token.ok(), outcome.status == 200);
      EXPECT_EQ(token ? token.value() : token.error(), tokens[0] ? tokens[0].value() : tokens[0].error());
    }
  }
}

// A refresh whose answer comes after a sign-out changes nothing: no token
// comes back, the account is not marked offline (which reads as signed in),
// and nothing is written to the keychain.
TEST_F(SessionTokensTest, LateRefreshOutcomeAfterSignOutChangesNothing) {
  struct Late {
    const char* what;
    FakeAnswer answer;
  };
  const std::vector<Late> outcomes = {
      {"new tokens", FakeAnswer(200, util::to_json_text(auth_answer("a2", "r2"))).held()},
      {"refused", FakeAnswer(401, R"({"error":"invalid"})").held()},
      // Held past the request's time limit: a network failure.
      {"timed out", FakeAnswer(200, "{}").held()},
  };
  // Bounds the round whose answer is never released, which ends only when this limit runs out.
  services.request_time_limit = std::chrono::seconds(5);
  for (const auto& [what, late] : outcomes) {
    SCOPED_TRACE(what);
    sign_in();
    expire_access_token();
    backend.answer("POST", "/auth/refresh", late);
    // Declared before the thread, so it outlives it: if an ASSERT returns early, the jthread still
    // joins before this result is destroyed.
    util::Result<std::string> token = util::fail("not run");
    std::jthread caller([&] { token = ensure_access_token(services, *state->store, *state->session); });
    // Waits until the request has reached the backend, so that the sign-out surely falls between
    // the request and its answer.
    ASSERT_TRUE(backend.wait_for_requests(1, std::chrono::seconds(10)));

    clear_session(*state->store, *state->session);
    // The sign-out takes two steps here: clearing the session and store, then deleting the
    // keychain entry.
    ASSERT_TRUE(keychain_delete(services, kRefreshTokenEntry).ok());
    if (std::string_view(what) != "timed out") backend.release_held();
    caller.join();

    EXPECT_FALSE(token.ok());
    EXPECT_EQ(cached_auth_state(*state->store), signed_out_auth_state());
    EXPECT_EQ(state->session->access_token.get(), std::nullopt);
    EXPECT_EQ(session_refresh_token(*state->session), std::nullopt);
    EXPECT_EQ(keychain->peek("refresh-token"), std::nullopt);
    EXPECT_EQ(state->store->record.get().auth_session, std::nullopt);
  }
  // Lets go of the answer that the timed-out round left held.
  backend.release_held();
}

// A refresh refused for the old sign-in does not sign out the user who has
// signed in again meanwhile.
TEST_F(SessionTokensTest, RefusedRefreshOfAnEarlierSignInKeepsTheNewOne) {
  sign_in();
  expire_access_token();
  backend.answer("POST", "/auth/refresh", FakeAnswer(401, R"({"error":"invalid"})").held());
  std::jthread caller([&] { (void)ensure_access_token(services, *state->store, *state->session); });
  ASSERT_TRUE(backend.wait_for_requests(1, std::chrono::seconds(10)));

  // The held 401 concerns "r1", but when it arrives the session holds "s1". A refusal normally
  // clears everything, so it has to be matched to the sign-in that started the request before it
  // may act.
  ASSERT_TRUE(as_new_sign_in(*state->session, [&] {
    return apply_auth_response(services, *state->store, *state->session, auth_answer("b1", "s1"), "/auth/login");
  }).ok());
  backend.release_held();
  caller.join();

  EXPECT_EQ(session_refresh_token(*state->session), "s1");
  EXPECT_EQ(keychain->peek("refresh-token"), "s1");
  EXPECT_EQ(cached_auth_state(*state->store)["authenticated"], true);
}

}  // namespace
}  // namespace talvero::backend
