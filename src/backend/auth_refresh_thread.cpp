/*
 * Keeps the cached account state fresh from a background thread. Each pass locks the weak cells,
 * decides from them whether a sync is worthwhile, and lets go of them before the sleep.
 */
#include "backend/auth_refresh_thread.h"

#include "backend/auth_state.h"
#include "backend/auth_sync.h"
#include "backend/session_tokens.h"
#include "util/guard.h"

namespace talvero::backend {

namespace {

// One pass; false once the cells are gone.
bool refresh_once(const AccountServices& services, const WeakAccountCells& cells) {
  std::shared_ptr<store::StoreCells> store = cells.store.lock();
  std::shared_ptr<SessionCells> session = cells.session.lock();
  if (!store || !session) return false;
  // A missing member reads as null and so counts as signed out. A refresh token in memory still
  // leads to a sync then.
  bool signed_in = member_or_null(cached_auth_state(*store), "authenticated") == Json(true);
  if (signed_in || session_refresh_token(*session)) (void)sync_auth_state(services, *store, *session, false);
  return true;
}

}  // namespace

void run_auth_refresh_loop(AccountServices services, WeakAccountCells cells, std::chrono::milliseconds interval) {
  for (;;) {
    auto refreshed = util::guarded("auth-refresh", [&] { return refresh_once(services, cells); });
    // Only a pass that found the cells gone ends the loop; one that gave no result is followed by
    // the next after the sleep. The end is noticed on waking, up to one interval late.
    if (refreshed && !refreshed.value()) return;
    // The cells are not held while sleeping, so the thread never keeps them alive.
    std::this_thread::sleep_for(interval);
  }
}

std::thread start_auth_refresh_thread(AccountServices services, WeakAccountCells cells,
                                      std::chrono::milliseconds interval) {
  return std::thread(run_auth_refresh_loop, std::move(services), std::move(cells), interval);
}

}  // namespace talvero::backend
