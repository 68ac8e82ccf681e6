#include "backend/auth_refresh_thread.h"

#include "backend/auth_state.h"
#include "backend/auth_sync.h"
#include "backend/session_tokens.h"
#include "util/guard.h"

namespace talvero::backend {

namespace {

// One pass; false once the application state is gone.
bool refresh_once(const AccountServices& services, const std::weak_ptr<const app::AppState>& weak_state) {
  std::shared_ptr<const app::AppState> state = weak_state.lock();
  if (!state) return false;
  bool signed_in = member_or_null(cached_auth_state(*state), "authenticated") == Json(true);
  if (signed_in || session_refresh_token(*state)) (void)sync_auth_state(services, *state, false);
  return true;
}

}  // namespace

void run_auth_refresh_loop(AccountServices services, std::weak_ptr<const app::AppState> state,
                           std::chrono::milliseconds interval) {
  for (;;) {
    auto refreshed = util::guarded("auth-refresh", [&] { return refresh_once(services, state); });
    if (refreshed && !refreshed.value()) return;
    // The state is not held while sleeping, so the thread never keeps it alive.
    std::this_thread::sleep_for(interval);
  }
}

std::thread start_auth_refresh_thread(AccountServices services, std::weak_ptr<const app::AppState> state,
                                      std::chrono::milliseconds interval) {
  return std::thread(run_auth_refresh_loop, std::move(services), std::move(state), interval);
}

}  // namespace talvero::backend
