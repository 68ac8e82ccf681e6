#pragma once
// The hourly account refresh: a thread that brings the cached account state
// up to date, the first time at once. It holds the store and session cells
// only weakly and ends once they are gone.

#include <chrono>
#include <memory>
#include <thread>

#include "backend/account_services.h"
#include "backend/session_cells.h"
#include "store/store_cells.h"

namespace talvero::backend {

inline constexpr std::chrono::milliseconds kAuthRefreshInterval = std::chrono::hours(1);

// The cells the refresh works on, held weakly.
struct WeakAccountCells {
  std::weak_ptr<store::StoreCells> store;
  std::weak_ptr<SessionCells> session;
};

// The thread body. Each pass refreshes when the cached state is signed in or
// a refresh token is held in memory, then sleeps `interval`.
void run_auth_refresh_loop(AccountServices services, WeakAccountCells cells,
                           std::chrono::milliseconds interval = kAuthRefreshInterval);

// Starts the loop on a thread of its own; the application detaches it.
std::thread start_auth_refresh_thread(AccountServices services, WeakAccountCells cells,
                                      std::chrono::milliseconds interval = kAuthRefreshInterval);

}  // namespace talvero::backend
