#pragma once
// The sign-in secrets at start: what the loaded store handed over goes to
// memory, then memory and the keychain are brought in line.

#include "app/app_state.h"
#include "backend/account_services.h"
#include "store/load_store.h"

namespace talvero::app {

// The refresh token (the imported one before the one the file still held) and
// the imported password to memory; a restored access token to the cache with
// its stored expiry (before 1970: 0; unreadable or absent: now + 15 minutes).
void restore_loaded_secrets(const backend::AccountServices& services, const AppState& state,
                            const store::LoadedStore& loaded);

// A refresh token in memory is written to the keychain (a failure is
// ignored); otherwise the token is looked up and memory set to what is found.
void sync_refresh_token(const backend::AccountServices& services, const AppState& state);

// A remembered password in memory is written to the keychain; otherwise the
// keychain entry, else (only while remember-me is enabled) the earlier
// version's store, is taken into memory and the keychain. Keychain failures
// are ignored.
void sync_remembered_password(const backend::AccountServices& services, const AppState& state);

}  // namespace talvero::app
