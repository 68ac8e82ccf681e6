#pragma once
// The account actions behind the fourteen account commands of the pages.
// Each answers a JSON value and none fails: a failure is reported inside
// the answer ({success: false, message} or {success: false, error}).

#include <string>

#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "backend/account_services.h"
#include "util/json.h"

namespace talvero::backend {

using util::Json;

// {success: true, authState} or {success: false, message}.
Json login(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data);
Json signup(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data);
// Always {success: true, authState: <signed out>}.
Json logout(const AccountServices& services, store::StoreCells& store, SessionCells& session);

// The account state after asking the backend (GET "/me", or "/me?refresh=true").
Json refresh_auth_state(const AccountServices& services, store::StoreCells& store, SessionCells& session);
Json refresh_auth_state_force(const AccountServices& services, store::StoreCells& store, SessionCells& session);
// The cached account state, without asking the backend.
Json get_auth_state(store::StoreCells& store);

// The backend's answer, or {success: false, message}.
Json request_password_reset(const AccountServices& services, const std::string& email);

// PATCH "/me" {profile: data}, falling back to PATCH "/me/profile" with data;
// {success: true, authState, profile} or {success: false, message}.
Json update_user(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data);

// Marks onboarding done locally and sends the state; answers null.
Json onboarding_complete(const AccountServices& services, store::StoreCells& store);
// {completed, hasSignedInBefore, platform, authenticated, offline, email, profile, completed_step}.
Json onboarding_get_state(store::StoreCells& store);

// data: {enabled, email, password}; answers {success: true}.
Json save_remember_me(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                      const Json& data);
// {enabled, email, password}; the password only while remember-me is enabled.
Json load_remember_me(const AccountServices& services, store::StoreCells& store, SessionCells& session);

// The backend's answer, or {success: false, error}. A bearer token goes along
// only when one can be had.
Json submit_feedback(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                     const Json& payload);
Json submit_support_request(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                            const Json& payload);

}  // namespace talvero::backend
