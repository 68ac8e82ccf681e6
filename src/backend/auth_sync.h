#pragma once
// Asking the backend for the account (GET "/me") and caching the answer.

#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "backend/account_services.h"
#include "util/json.h"

namespace talvero::backend {

// The cached account state after the attempt; never fails. A failing status
// changes nothing and sends nothing; a backend that cannot be reached turns
// the state offline. `force` asks the backend to skip its own cache.
util::Json sync_auth_state(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                           bool force);

}  // namespace talvero::backend
