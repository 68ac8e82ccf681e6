// The hourly account refresh, with a short interval.

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "backend/auth_refresh_thread.h"
#include "backend/session_tokens.h"

namespace talvero::backend {
namespace {

using testing::AccountTest;

class AuthRefreshThreadTest : public AccountTest {};

TEST_F(AuthRefreshThreadTest, RefreshesAtOnceAndEndsWhenTheStateIsGone) {
  set_refresh_token(*state->session, "r1");
  set_access_token(*state->session, "a1", 4070908800000u);
  answer("GET", "/me", 200, Json{{"user", {{"email", "ann@example.com"}}}, {"profile", nullptr}});

  std::thread loop = start_auth_refresh_thread(services, WeakAccountCells{state->store, state->session},
                                               std::chrono::milliseconds(20));
  ASSERT_TRUE(backend.wait_for_requests(2, std::chrono::seconds(10)));
  EXPECT_EQ(backend.requests()[0].path, "/me");
  EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer a1");

  // The loop holds the cells only weakly: dropping the last owner ends it.
  state.reset();
  loop.join();
}

TEST_F(AuthRefreshThreadTest, SignedOutWithoutTokenAsksNothing) {
  std::thread loop = start_auth_refresh_thread(services, WeakAccountCells{state->store, state->session},
                                               std::chrono::milliseconds(20));
  // One owner remains in the fixture; drop it and wait for the loop to end.
  state.reset();
  loop.join();
  EXPECT_TRUE(backend.requests().empty());
}

}  // namespace
}  // namespace talvero::backend
