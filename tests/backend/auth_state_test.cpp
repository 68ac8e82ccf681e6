// Deriving, caching and turning offline the account state.

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "backend/auth_state.h"

namespace talvero::backend {
namespace {

using testing::AccountTest;

TEST(AuthStateFromAccount, OnboardingRule) {
  struct Case {
    Json user;
    Json profile;
    bool needs_onboarding;
  };
  const Json user = {{"email", "ann@example.com"}};
  // Only a JSON true or an integer step of at least 9 ends onboarding: 8 still needs it, 9 and 12
  // do not. The number 9.0, the string "9" and the string "true" have the wrong type and do not
  // count, nor does 18446744073709551615, which is 2^64 - 1 and above the signed 64-bit range. The
  // last case shows that a finished profile is enough even without a user.
  const std::vector<Case> cases = {
      {{{"onboardingCompleted", true}}, nullptr, false},
      {user, {{"completed_step", 8}}, true},
      {user, {{"completed_step", 9}}, false},
      {user, {{"completed_step", 12}}, false},
      {user, {{"completed_step", 9.0}}, true},
      {user, {{"completed_step", "9"}}, true},
      {user, {{"completed_step", 18446744073709551615u}}, true},
      {{{"onboardingCompleted", "true"}}, nullptr, true},
      {nullptr, {{"completed_step", 9}}, false},
  };
  auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(0));
  for (const auto& test : cases) {
    Json auth = auth_state_from_account(test.user, test.profile, now);
    EXPECT_EQ(auth["needsOnboarding"], test.needs_onboarding) << test.user << " " << test.profile;
    EXPECT_EQ(auth["authenticated"], !test.user.is_null());
    EXPECT_EQ(auth["offline"], false);
    EXPECT_EQ(auth["user"], test.user);
    EXPECT_EQ(auth["profile"], test.profile);
  }
}

TEST(AuthStateFromAccount, LastSyncedAtFormat) {
  using std::chrono::system_clock;
  auto at = [](auto since_epoch) { return system_clock::time_point(since_epoch); };
  EXPECT_EQ(auth_state_from_account(nullptr, nullptr, at(std::chrono::milliseconds(0)))["lastSyncedAt"],
            "1970-01-01T00:00:00+00:00");
  // The fraction has as many digits as needed in groups of three: none for a whole second, .123
  // for 123 ms and .123456 for 123456 µs.
  EXPECT_EQ(auth_state_from_account(nullptr, nullptr, at(std::chrono::milliseconds(123)))["lastSyncedAt"],
            "1970-01-01T00:00:00.123+00:00");
  EXPECT_EQ(auth_state_from_account(nullptr, nullptr, at(std::chrono::microseconds(123456)))["lastSyncedAt"],
            "1970-01-01T00:00:00.123456+00:00");
}

class AuthStateTest : public AccountTest {};

TEST_F(AuthStateTest, FreshInstallReadsSignedOut) {
  EXPECT_EQ(cached_auth_state(*state->store), signed_out_auth_state());
  EXPECT_FALSE(cloud_available(*state->store));
  // A hand-edited store holding no object reads the same way.
  state->store->record.with([](store::StoredAppData& record) { record.cached_auth_state = Json(42); });
  EXPECT_EQ(cached_auth_state(*state->store), signed_out_auth_state());
}

TEST_F(AuthStateTest, OfflineKeepsWhatWasKnown) {
  apply_account_response(services, *state->store, Json{{"user", {{"email", "ann@example.com"}}}, {"profile", nullptr}});
  Json online = cached_auth_state(*state->store);
  EXPECT_TRUE(cloud_available(*state->store));
  // Applying an answer stores it without an event; the later switch to offline is what emits the
  // single one counted below.
  EXPECT_EQ(events->size(), 0u);

  Json offline = mark_auth_offline(services, *state->store);
  // Only the offline flag may change, so lastSyncedAt, user and profile must stay as the last
  // answer left them.
  Json expected = online;
  expected["offline"] = true;
  EXPECT_EQ(offline, expected);
  EXPECT_EQ(cached_auth_state(*state->store), expected);
  EXPECT_FALSE(cloud_available(*state->store));
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(events->all()[0], std::make_pair(std::string("auth-state-changed"), expected));
  // The change has to reach the file as well as memory; the search text includes the space the
  // writer puts after the colon.
  EXPECT_NE(store_file_text().find("\"offline\": true"), std::string::npos);
}

}  // namespace
}  // namespace talvero::backend
