#pragma once
// The account state (`AuthState`) handed to the pages and cached in the store:
// {authenticated, offline, user, profile, needsOnboarding, lastSyncedAt}.

#include <chrono>

#include "store/store_cells.h"
#include "backend/account_services.h"
#include "util/json.h"

namespace talvero::backend {

using util::Json;

// Derived from an account answer's user and profile, synced at `now`.
// Onboarding is done when the user's `onboardingCompleted` is true or the
// profile's `completed_step` is an integer of at least 9.
Json auth_state_from_account(const Json& user, const Json& profile, std::chrono::system_clock::time_point now);

Json signed_out_auth_state();

// The stored record, or the signed-out form when none (or no object) is stored.
Json cached_auth_state(store::StoreCells& store);

// Signed in and not offline.
bool cloud_available(store::StoreCells& store);

// Caches the record and saves (a failed save is ignored). Unless the record
// is offline the stored settings are normalised again.
void store_auth_state(store::StoreCells& store, const Json& auth);

// Derives and stores the record of an account answer ({user, profile}); sends
// nothing.
void apply_account_response(const AccountServices& services, store::StoreCells& store, const Json& answer);

// The cached record with `authenticated` and `offline` set, stored and sent.
Json mark_auth_offline(const AccountServices& services, store::StoreCells& store);

void emit_auth_state_changed(const AccountServices& services, const Json& auth);

// True for a JSON number without fraction that fits a signed 64-bit integer
// and is at least `minimum`.
bool is_integer_at_least(const Json& value, std::int64_t minimum);

// `object[key]`, or null when `object` is no object or lacks the key.
const Json& member_or_null(const Json& object, std::string_view key);

}  // namespace talvero::backend
