/*
 * Derives, caches and announces the account state. An account answer becomes a record in
 * auth_state_from_account, store_auth_state puts it into the store cells and saves, and readers
 * get a copy through cached_auth_state. Storing and sending are separate steps, so a caller that
 * wants the pages to know must also emit.
 */
#include "backend/auth_state.h"

#include <limits>

#include "store/settings.h"
#include "util/page_events.h"
#include "util/time.h"

namespace talvero::backend {

namespace {
// Lives as long as the program, so member_or_null can return a reference to it.
const Json kNull = nullptr;
}

// The result refers into `object`, so it must not be kept beyond the life of a temporary passed
// in.
const Json& member_or_null(const Json& object, std::string_view key) {
  if (!object.is_object()) return kNull;
  auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

bool is_integer_at_least(const Json& value, std::int64_t minimum) {
  // Unsigned comes first because is_number_integer is also true for unsigned values. One above the
  // signed maximum is turned down before the cast could make it negative. With a minimum of 9, 9
  // passes, while 8 and 9.0 do not.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
           static_cast<std::int64_t>(number) >= minimum;
  }
  if (value.is_number_integer()) return value.get<std::int64_t>() >= minimum;
  return false;
}

Json auth_state_from_account(const Json& user, const Json& profile, std::chrono::system_clock::time_point now) {
  bool user_done = member_or_null(user, "onboardingCompleted") == Json(true);
  bool profile_done = is_integer_at_least(member_or_null(profile, "completed_step"), 9);
  return Json{
      {"authenticated", !user.is_null()},
      {"offline", false},
      {"user", user},
      {"profile", profile},
      {"needsOnboarding", !user_done && !profile_done},
      {"lastSyncedAt", util::format_rfc3339(now)},
  };
}

Json signed_out_auth_state() {
  return Json{
      {"authenticated", false}, {"offline", false},         {"user", nullptr},
      {"profile", nullptr},     {"needsOnboarding", true}, {"lastSyncedAt", nullptr},
  };
}

Json cached_auth_state(store::StoreCells& store) {
  auto cached = store.record.with([](const store::StoredAppData& record) { return record.cached_auth_state; });
  // A hand-edited store may hold anything here; only an object is a record.
  if (!cached || !cached->is_object()) return signed_out_auth_state();
  return *cached;
}

bool cloud_available(store::StoreCells& store) {
  Json cached = cached_auth_state(store);
  // A record without "offline" counts as online, but one without "authenticated" does not count as
  // signed in.
  return member_or_null(cached, "authenticated") == Json(true) && member_or_null(cached, "offline") != Json(true);
}

void store_auth_state(store::StoreCells& store, const Json& auth) {
  // An account answer too deep for the store file leaves the known state as it was.
  if (!store::fits_in_record(auth, 1)) return;
  bool offline = member_or_null(auth, "offline") == Json(true);
  store.record.with([&](store::StoredAppData& record) {
    // An offline record leaves the settings untouched.
    if (!offline) record.settings = store::normalize_settings(record.settings);
    record.cached_auth_state = auth;
    record.has_signed_in_before = true;
  });
  (void)store::save_store(store);
}

void apply_account_response(const AccountServices& services, store::StoreCells& store, const Json& answer) {
  store_auth_state(store, auth_state_from_account(member_or_null(answer, "user"), member_or_null(answer, "profile"),
                                                  services.clock->wall_now()));
}

Json mark_auth_offline(const AccountServices& services, store::StoreCells& store) {
  // Changes a copy of the cached record, so user, profile and lastSyncedAt stay as the last sync
  // left them.
  Json auth = cached_auth_state(store);
  auth["authenticated"] = true;
  auth["offline"] = true;
  store_auth_state(store, auth);
  emit_auth_state_changed(services, auth);
  return auth;
}

void emit_auth_state_changed(const AccountServices& services, const Json& auth) {
  services.emit(util::events::kAuthStateChanged, auth);
}

}  // namespace talvero::backend
