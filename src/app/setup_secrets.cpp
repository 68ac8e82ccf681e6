/*
 * Places the secrets that came with the loaded store in the session cells, then brings those cells
 * and the keychain in line. The restoring step has to run first, because both sync steps let a
 * value already in memory win over what the keychain holds. They look elsewhere only when memory
 * has none, and then memory takes whatever was found, including nothing.
 */
#include "app/setup_secrets.h"

#include "backend/keychain_entries.h"
#include "backend/session_tokens.h"
#include "store/legacy_secret.h"
#include "util/time.h"

namespace talvero::app {

namespace {

// A negative instant is clamped before the cast, since as an unsigned number it would become a far
// future expiry: one second before 1970 parses to -1000 and gives 0, so the token counts as long
// expired.
std::uint64_t restored_expiry_ms(const std::optional<std::string>& expires_at, std::uint64_t now_ms) {
  if (expires_at) {
    auto instant = util::parse_rfc3339_ms(*expires_at);
    if (instant) return *instant < 0 ? 0 : static_cast<std::uint64_t>(*instant);
  }
  return now_ms + backend::kDefaultAccessTokenLifetimeMs;
}

// Strict on purpose: only a JSON true counts, so a missing member, the number 1 or the text "true"
// all leave it off.
bool remember_me_enabled(const AppState& state) {
  return state.store->record.with([](const store::StoredAppData& record) {
    return record.remember_me.is_object() && record.remember_me.value("enabled", util::Json()) == util::Json(true);
  });
}

}  // namespace

void restore_loaded_secrets(const backend::AccountServices& services, const AppState& state,
                            const store::LoadedStore& loaded) {
  const auto& refresh_token =
      loaded.migrated_refresh_token ? loaded.migrated_refresh_token : loaded.stored_refresh_token;
  if (refresh_token) backend::set_refresh_token(*state.session, refresh_token);
  if (loaded.migrated_password) backend::set_remembered_password(*state.session, loaded.migrated_password);
  if (loaded.stored_access_token) {
    backend::set_access_token(*state.session, *loaded.stored_access_token,
                              restored_expiry_ms(loaded.stored_access_token_expires_at, services.now_ms()));
  }
}

void sync_refresh_token(const backend::AccountServices& services, const AppState& state) {
  if (auto token = backend::session_refresh_token(*state.session)) {
    (void)backend::keychain_set(services, backend::kRefreshTokenEntry, *token);
    // Returning here keeps the lookup below from replacing the token in memory.
    return;
  }
  backend::set_refresh_token(*state.session, backend::load_refresh_token(services, *state.store, *state.session));
}

void sync_remembered_password(const backend::AccountServices& services, const AppState& state) {
  if (auto password = backend::remembered_password(*state.session)) {
    (void)backend::keychain_set(services, backend::kRememberPasswordEntry, *password);
    return;
  }
  std::optional<std::string> found = backend::keychain_get(services, backend::kRememberPasswordEntry);
  // The store lock is released before the path is read: no two cells at once.
  if (!found && remember_me_enabled(state)) {
    found = store::read_legacy_secret(state.store->path.get(), {"rememberMe", "encryptedPassword"});
  }
  // Written before the move below gives the text away. An entry that came from the keychain is
  // simply written back unchanged.
  if (found) (void)backend::keychain_set(services, backend::kRememberPasswordEntry, *found);
  backend::set_remembered_password(*state.session, std::move(found));
}

}  // namespace talvero::app
