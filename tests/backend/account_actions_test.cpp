// The account commands against the fake backend and the fake keychain.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "account_fixture.h"
#include "backend/account_actions.h"
#include "backend/auth_state.h"
#include "backend/session_tokens.h"
#include "util/time.h"

namespace talvero::backend {
namespace {

using testing::AccountTest;
using testing::auth_answer;
using testing::FakeBackend;

// A small profile for tests that send one or get one back but do not depend on what is in it.
const Json kProfile = {{"completed_step", 3}, {"full_name", "Ann"}};

// Adds a ready sign-in and a count of the account events to the shared account fixture.
class AccountCommandsTest : public AccountTest {
 protected:
  // Signs in with access token "a1" and refresh token "r1", the values later checks look for. The
  // fake backend is reset at the end, so a test sets up its own answers after this call. The
  // recorded events stay, and the sign-in has already added one: tests compare with an earlier
  // count or look at the newest event.
  void sign_in() {
    answer("POST", "/auth/login", 200, auth_answer("a1", "r1"));
    ASSERT_EQ(login(services, *state->store, *state->session,
                    Json{{"email", "ann@example.com"}, {"password", "pw"}})["success"],
              true);
    backend.reset();
  }
  std::size_t auth_events() const {
    std::size_t count = 0;
    // The comparison adds 1 for a matching name and 0 for another.
    for (const auto& [name, payload] : events->all()) count += name == "auth-state-changed";
    return count;
  }
};

TEST_F(AccountCommandsTest, SignInStoresStateAndRefreshTokenInTheKeychainOnly) {
  answer("POST", "/auth/login", 200, auth_answer("a1", "r1"));
  Json data = {{"email", "ann@example.com"}, {"password", "hunter2"}};
  Json result = login(services, *state->store, *state->session, data);

  ASSERT_EQ(result["success"], true) << result;
  // The answer to the page, the cached state and the event payload further down must be one and
  // the same state, or the page and the store would disagree.
  EXPECT_EQ(result["authState"], cached_auth_state(*state->store));
  EXPECT_EQ(result["authState"]["user"]["email"], "ann@example.com");
  auto sent = backend.requests_to("POST", "/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  // The page's data goes to the backend as it is, with no field added or dropped.
  EXPECT_EQ(sent[0].body, util::to_json_text(data));
  // nullopt means that the header was not sent at all; there is no session yet to take a token
  // from.
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(keychain->peek("refresh-token"), "r1");
  // Reads the store file as plain text, so a secret is found under whatever key it might have been
  // written. Both tokens and the password are looked for.
  std::string file = store_file_text();
  EXPECT_EQ(file.find("r1"), std::string::npos);
  EXPECT_EQ(file.find("a1"), std::string::npos);
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
  ASSERT_EQ(auth_events(), 1u);
  EXPECT_EQ(events->all()[0].second, result["authState"]);
}

TEST_F(AccountCommandsTest, SignUpAndItsFailures) {
  answer("POST", "/auth/signup", 200, auth_answer("a1", "r1"));
  EXPECT_EQ(signup(services, *state->store, *state->session, Json{{"email", "b@x"}, {"password", "pw"}})["success"],
            true);
  EXPECT_EQ(backend.requests_to("POST", "/auth/signup").size(), 1u);

  // A later answer for the same route replaces the earlier one. The body with the field name is
  // not used: the message is built from the status and the address.
  answer("POST", "/auth/signup", 422, Json::array({{{"field", "email"}}}));
  EXPECT_EQ(
      signup(services, *state->store, *state->session, Json::object()),
      Json({{"success", false},
            {"message", "HTTP status client error (422 Unprocessable Entity) for url (" + url("/auth/signup") + ")"}}));

  answer("POST", "/auth/login", 200, auth_answer("a1", "r1"));
  // The backend accepts this login, but the refresh token cannot be saved, so the command as a
  // whole fails and passes on the keychain's text.
  keychain->fail_writes_with("Platform secure storage failure: denied");
  EXPECT_EQ(login(services, *state->store, *state->session, Json::object()),
            Json({{"success", false}, {"message", "Platform secure storage failure: denied"}}));
}

TEST_F(AccountCommandsTest, SignOutWithoutTokenMakesNoRequest) {
  // With no refresh token there is nothing to tell the backend. The signed-out state is still
  // returned and sent as an event, so listeners hear of the sign-out either way.
  Json result = logout(services, *state->store, *state->session);
  EXPECT_EQ(result, Json({{"success", true}, {"authState", signed_out_auth_state()}}));
  EXPECT_TRUE(backend.requests().empty());
  ASSERT_EQ(auth_events(), 1u);
  EXPECT_EQ(events->all()[0].second, signed_out_auth_state());
}

TEST_F(AccountCommandsTest, SignOutClearsEverythingEvenWhenTheBackendIsDown) {
  sign_in();
  std::string down = "http://127.0.0.1:" + std::to_string(FakeBackend::closed_port());
  // The address changes only after sign_in(), which needs the working fake. From here on, requests
  // find no listener.
  setenv("API_BASE_URL", down.c_str(), 1);

  Json result = logout(services, *state->store, *state->session);
  // Signing out is decided locally: an unreachable backend neither turns it into a failure nor
  // keeps data alive. The checks below go through the keychain, both tokens in the session and the
  // session part of the store record.
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["authState"], signed_out_auth_state());
  EXPECT_EQ(keychain->peek("refresh-token"), std::nullopt);
  EXPECT_EQ(session_refresh_token(*state->session), std::nullopt);
  EXPECT_EQ(state->session->access_token.get(), std::nullopt);
  EXPECT_EQ(state->store->record.get().auth_session, std::nullopt);
}

TEST_F(AccountCommandsTest, SignOutTellsTheBackend) {
  sign_in();
  answer("POST", "/auth/logout", 200, Json::object());
  EXPECT_EQ(logout(services, *state->store, *state->session)["success"], true);
  auto sent = backend.requests_to("POST", "/auth/logout");
  ASSERT_EQ(sent.size(), 1u);
  // The refresh token in the body is what names the session to the backend, so the request goes
  // without an access token.
  EXPECT_EQ(sent[0].body, R"({"refreshToken":"r1"})");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
}

TEST_F(AccountCommandsTest, ProfileUpdateFallsBackToTheProfileRoute) {
  sign_in();
  Json data = {{"completed_step", 4}, {"full_name", "Ann"}};
  // Refuses the first route, so the update has to be tried again on the profile route.
  answer("PATCH", "/me", 404, Json{{"error", "no"}});
  answer("PATCH", "/me/profile", 200, Json{{"user", {{"email", "ann@example.com"}}}, {"profile", data}});

  Json result = update_user(services, *state->store, *state->session, data);
  ASSERT_EQ(result["success"], true) << result;
  EXPECT_EQ(result["profile"], data);
  EXPECT_EQ(result["authState"], cached_auth_state(*state->store));
  // The cached profile is the one from the second route's answer, so the fallback updates the
  // state just as a first success would.
  EXPECT_EQ(result["authState"]["profile"], data);
  auto first = backend.requests_to("PATCH", "/me");
  auto second = backend.requests_to("PATCH", "/me/profile");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // The two routes take different bodies: /me wants the profile wrapped as {"profile": ...}, while
  // /me/profile takes it bare.
  EXPECT_EQ(first[0].body, util::to_json_text(Json{{"profile", data}}));
  EXPECT_EQ(second[0].body, util::to_json_text(data));
  EXPECT_EQ(second[0].header("Authorization"), "Bearer a1");
  EXPECT_EQ(events->all().back().second, result["authState"]);
}

TEST_F(AccountCommandsTest, ProfileUpdateReportsTheSecondError) {
  sign_in();
  // The fallback is not tied to 404; a server error on the first route leads to it too. When both
  // fail, the later error is reported and the 500 is lost.
  answer("PATCH", "/me", 500, Json::object());
  answer("PATCH", "/me/profile", 403, Json::object());
  EXPECT_EQ(update_user(services, *state->store, *state->session, kProfile),
            Json({{"success", false},
                  {"message", "HTTP status client error (403 Forbidden) for url (" + url("/me/profile") + ")"}}));
}

TEST_F(AccountCommandsTest, ProfileUpdateWithoutSession) {
  EXPECT_EQ(update_user(services, *state->store, *state->session, kProfile),
            Json({{"success", false}, {"message", "No active session found."}}));
  // The session is checked before anything is sent, so neither route sees a request.
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AccountCommandsTest, CompletingOnboarding) {
  struct Case {
    Json profile;
    Json stored_profile;
  };
  // Completing raises completed_step to at least 9: 4 becomes 9, while 12 stays 12. A step that is
  // not a whole number, such as 12.5, counts as unset and also becomes 9. A null profile stays
  // null; none is made up for it.
  const std::vector<Case> cases = {
      {{{"completed_step", 4}}, {{"completed_step", 9}}},
      {{{"completed_step", 12}}, {{"completed_step", 12}}},
      {{{"completed_step", 12.5}}, {{"completed_step", 9}}},
      {nullptr, nullptr},
  };
  for (const auto& test : cases) {
    // Each round starts again from an unfinished record, because the round before left it
    // completed. The sync time starts at the clock's epoch, so a forgotten update would show up in
    // lastSyncedAt.
    state->store->record.with([&](store::StoredAppData& record) {
      record.onboarding_completed = false;
      record.cached_auth_state = auth_state_from_account({{"email", "ann@example.com"}}, test.profile,
                                                         std::chrono::system_clock::time_point());
    });
    // Gives each round its own time, so a lastSyncedAt left over from the round before cannot
    // pass.
    clock->advance(std::chrono::seconds(1));
    // The command answers with null, so its effect is read from the store and the event.
    EXPECT_EQ(onboarding_complete(services, *state->store), nullptr);

    Json stored = cached_auth_state(*state->store);
    EXPECT_EQ(stored["profile"], test.stored_profile);
    // Completion is kept in three places that must agree: needsOnboarding and the user's flag in
    // the cached state, and onboarding_completed in the record.
    EXPECT_EQ(stored["needsOnboarding"], false);
    EXPECT_EQ(stored["user"]["onboardingCompleted"], true);
    EXPECT_EQ(stored["lastSyncedAt"], util::format_rfc3339(clock->wall_now()));
    EXPECT_TRUE(state->store->record.get().onboarding_completed);
    EXPECT_EQ(events->all().back().second, stored);
  }
}

// The event goes out while the store lock is still held, so no other change
// of the record can come between this change and its event.
TEST_F(AccountCommandsTest, CompletingOnboardingSendsItsEventUnderTheStoreLock) {
  // Tells three outcomes apart: empty if the event never came, true if the lock was free, false if
  // it was held.
  std::optional<bool> lock_was_free;
  services.emit_event = [&](std::string_view name, const Json&) {
    if (name != "auth-state-changed") return;
    // Asks from another thread, since trying a lock on the thread that already holds it proves
    // nothing. It has to be a try: a waiting lock would never return, as the holder is itself
    // waiting in join(). The join also makes sure the result is written before the handler ends.
    std::thread([&] { lock_was_free = state->store->record.try_with([](store::StoredAppData&) {}); }).join();
  };
  EXPECT_EQ(onboarding_complete(services, *state->store), nullptr);
  ASSERT_TRUE(lock_was_free.has_value());
  EXPECT_FALSE(*lock_was_free);
}

TEST_F(AccountCommandsTest, CompletingOnboardingWhileSignedOut) {
  EXPECT_EQ(onboarding_complete(services, *state->store), nullptr);
  // Starts from the signed-out state and changes two fields, so the comparison also shows that no
  // user or profile was invented.
  Json expected = signed_out_auth_state();
  expected["needsOnboarding"] = false;
  expected["lastSyncedAt"] = "2026-03-01T12:00:00+00:00";
  EXPECT_EQ(cached_auth_state(*state->store), expected);
  EXPECT_TRUE(state->store->record.get().onboarding_completed);
  // Completing also marks the record as signed in before, although no account was involved.
  EXPECT_TRUE(state->store->record.get().has_signed_in_before);
}

TEST_F(AccountCommandsTest, OnboardingState) {
  // A fresh store answers each field with a plain default, so the page can rely on the keys being
  // there.
  EXPECT_EQ(onboarding_get_state(*state->store), Json({{"completed", false},
                                                       {"hasSignedInBefore", false},
                                                       {"platform", "linux"},
                                                       {"authenticated", false},
                                                       {"offline", false},
                                                       {"email", nullptr},
                                                       {"profile", nullptr},
                                                       {"completed_step", 0}}));
  // The backend's own onboardingCompleted is enough to mark onboarding as done, without
  // onboarding_complete() being called.
  apply_account_response(services, *state->store,
                         Json{{"user", {{"email", "ann@example.com"}, {"onboardingCompleted", true}}}});
  Json onboarding = onboarding_get_state(*state->store);
  EXPECT_EQ(onboarding["completed"], true);
  EXPECT_EQ(onboarding["hasSignedInBefore"], true);
  EXPECT_EQ(onboarding["authenticated"], true);
  EXPECT_EQ(onboarding["email"], "ann@example.com");
  // The answer carried no profile, so there is no step to report and the default of 0 remains,
  // even though onboarding is completed.
  EXPECT_EQ(onboarding["completed_step"], 0);
}

TEST_F(AccountCommandsTest, RememberMe) {
  Json saved = save_remember_me(services, *state->store, *state->session,
                                Json{{"enabled", true}, {"email", "a@b"}, {"password", "pw"}});
  EXPECT_EQ(saved, Json({{"success", true}}));
  EXPECT_EQ(keychain->peek("remember-password"), "pw");
  // The quotes are part of the search, so only a stored value of exactly "pw" matches, not the
  // same letters inside a longer text.
  EXPECT_EQ(store_file_text().find("\"pw\""), std::string::npos);
  EXPECT_EQ(load_remember_me(services, *state->store, *state->session),
            Json({{"enabled", true}, {"email", "a@b"}, {"password", "pw"}}));

  // After a restart the password comes from the keychain.
  set_remembered_password(*state->session, std::nullopt);
  EXPECT_EQ(load_remember_me(services, *state->store, *state->session)["password"], "pw");

  // Enabled without a password text changes neither.
  save_remember_me(services, *state->store, *state->session, Json{{"enabled", true}, {"email", "c@d"}});
  EXPECT_EQ(keychain->peek("remember-password"), "pw");
  // The email follows the new call, from a@b to c@d, while the password from the first call is
  // kept.
  EXPECT_EQ(load_remember_me(services, *state->store, *state->session),
            Json({{"enabled", true}, {"email", "c@d"}, {"password", "pw"}}));

  // Turning it off removes the password from the keychain and the session, and the email from the
  // record. Leaving one of them behind would let it return later.
  save_remember_me(services, *state->store, *state->session, Json{{"enabled", false}});
  EXPECT_EQ(keychain->peek("remember-password"), std::nullopt);
  EXPECT_EQ(remembered_password(*state->session), std::nullopt);
  EXPECT_EQ(state->store->record.get().remember_me, Json({{"enabled", false}, {"email", nullptr}}));
}

// The password is a secret: it is handed out only while remember-me is on.
TEST_F(AccountCommandsTest, RememberedPasswordStaysHiddenWhileDisabled) {
  // Puts the password in both places it can be read from, while the store still says disabled. The
  // answer must follow the store and give neither the password nor an email.
  ASSERT_TRUE(keychain->set("remember-password", "pw").ok());
  set_remembered_password(*state->session, "pw");
  EXPECT_EQ(load_remember_me(services, *state->store, *state->session),
            Json({{"enabled", false}, {"email", nullptr}, {"password", nullptr}}));
}

TEST_F(AccountCommandsTest, FeedbackAndSupport) {
  answer("POST", "/feedback", 200, Json{{"success", true}});
  Json payload = {{"email", nullptr}, {"message", "Nice"}, {"rating", 5}};
  EXPECT_EQ(submit_feedback(services, *state->store, *state->session, payload), Json({{"success", true}}));
  auto feedback = backend.requests_to("POST", "/feedback");
  ASSERT_EQ(feedback.size(), 1u);
  // Feedback can be sent while signed out; it then goes without a token.
  EXPECT_EQ(feedback[0].header("Authorization"), std::nullopt);
  // The null email is sent as null and is not dropped from the body.
  EXPECT_EQ(feedback[0].body, util::to_json_text(payload));

  // The same kind of request after a sign-in carries the access token, so the token is added when
  // there is one and not demanded.
  sign_in();
  answer("POST", "/support", 200, Json{{"id", 7}});
  EXPECT_EQ(
      submit_support_request(services, *state->store, *state->session, Json{{"email", "a@b"}, {"message", "Help"}}),
      Json({{"id", 7}}));
  EXPECT_EQ(backend.requests_to("POST", "/support").at(0).header("Authorization"), "Bearer a1");

  // A failure here is reported under "error", unlike the account commands above, which use
  // "message". The page reads the key by name, so the two must not be mixed up.
  answer("POST", "/support", 500, Json::object());
  EXPECT_EQ(
      submit_support_request(services, *state->store, *state->session, Json::object()),
      Json({{"success", false},
            {"error", "HTTP status server error (500 Internal Server Error) for url (" + url("/support") + ")"}}));
}

TEST_F(AccountCommandsTest, PasswordReset) {
  answer("POST", "/auth/forgot-password", 200, Json{{"message", "sent"}, {"success", true}});
  // On success the backend's answer is passed through whole, with no state changed or wrapped
  // around it.
  EXPECT_EQ(request_password_reset(services, "a@b"), Json({{"message", "sent"}, {"success", true}}));
  // The command takes a bare address and builds the JSON body itself.
  EXPECT_EQ(backend.requests_to("POST", "/auth/forgot-password").at(0).body, R"({"email":"a@b"})");

  answer("POST", "/auth/forgot-password", 429, Json::object());
  EXPECT_EQ(request_password_reset(services, "a@b")["message"],
            "HTTP status client error (429 Too Many Requests) for url (" + url("/auth/forgot-password") + ")");
}

TEST_F(AccountCommandsTest, AccountRefresh) {
  sign_in();
  answer("GET", "/me", 200, Json{{"user", {{"email", "new@x"}}}, {"profile", kProfile}});
  Json refreshed = refresh_auth_state_force(services, *state->store, *state->session);
  EXPECT_EQ(refreshed["user"]["email"], "new@x");
  // The returned state is also the cached one, so a later read without a request gives the same
  // result.
  EXPECT_EQ(get_auth_state(*state->store), refreshed);
  auto sent = backend.requests_to("GET", "/me");
  ASSERT_EQ(sent.size(), 1u);
  // The forced refresh differs from the plain one by this query alone; the plain call further down
  // sends an empty query.
  EXPECT_EQ(sent[0].query, (std::multimap<std::string, std::string>{{"refresh", "true"}}));
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer a1");
  EXPECT_EQ(events->all().back().second, refreshed);

  refresh_auth_state(services, *state->store, *state->session);
  EXPECT_TRUE(backend.requests_to("GET", "/me").back().query.empty());
}

// An answer with an error status is no reason to sign out or to announce anything: 401 and 500
// alike return the state as it was, and the event count stays the same.
TEST_F(AccountCommandsTest, FailingAccountRefreshChangesNothing) {
  sign_in();
  Json before = cached_auth_state(*state->store);
  std::size_t events_before = auth_events();
  for (int status : {401, 500}) {
    answer("GET", "/me", status, Json::object());
    EXPECT_EQ(refresh_auth_state(services, *state->store, *state->session), before);
  }
  EXPECT_EQ(auth_events(), events_before);
}

TEST_F(AccountCommandsTest, UnreachableRefreshGoesOfflineWithOneEvent) {
  sign_in();
  set_access_token(*state->session, "a1", 0);
  std::size_t events_before = auth_events();
  // Set after sign_in(), which still needs the working fake. This makes the request fail without
  // any HTTP status, unlike the 401 and 500 of the test before.
  setenv("API_BASE_URL", ("http://127.0.0.1:" + std::to_string(FakeBackend::closed_port())).c_str(), 1);

  Json result = refresh_auth_state(services, *state->store, *state->session);
  EXPECT_EQ(result["offline"], true);
  // Being offline does not sign the user out; only the offline flag tells the page about it.
  EXPECT_EQ(result["authenticated"], true);
  // Compared with the count before the call, because the sign-in has already sent an event.
  // Exactly one more may follow, and it carries the state that was returned.
  EXPECT_EQ(auth_events(), events_before + 1);
  EXPECT_EQ(events->all().back().second, result);
}

}  // namespace
}  // namespace talvero::backend
