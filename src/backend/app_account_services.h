#pragma once
// The account services of a running application.

#include "backend/account_services.h"
#include "framework/app_handle.h"

namespace talvero::backend {

// Made afresh for each use: the managed keychain (none when it is not
// managed), events to every page through a sink that holds the application
// weakly, the application's clock, and the earlier version's refresh token.
AccountServices make_account_services(const framework::AppHandle& app);

}  // namespace talvero::backend
