#pragma once
// The hourly account refresh: a thread that brings the cached account state
// up to date, the first time at once. It holds the application state only
// weakly and ends once the state is gone.

#include <chrono>
#include <memory>
#include <thread>

#include "app/app_state.h"
#include "backend/account_services.h"

namespace talvero::backend {

inline constexpr std::chrono::milliseconds kAuthRefreshInterval = std::chrono::hours(1);

// The thread body. Each pass refreshes when the cached state is signed in or
// a refresh token is held in memory, then sleeps `interval`.
void run_auth_refresh_loop(AccountServices services, std::weak_ptr<const app::AppState> state,
                           std::chrono::milliseconds interval = kAuthRefreshInterval);

// Starts the loop on a thread of its own; the application detaches it.
std::thread start_auth_refresh_thread(AccountServices services, std::weak_ptr<const app::AppState> state,
                                      std::chrono::milliseconds interval = kAuthRefreshInterval);

}  // namespace talvero::backend
