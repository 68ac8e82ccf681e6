/*
 * Carries out the account commands: signing in and out, profile changes, onboarding, remember-me
 * and messages to the backend. Network commands build a request from the services, send it, and
 * where the answer changes the account, apply it to the store and session cells. An answer can
 * arrive after the user has signed out or in again, so sign-in and profile changes are applied
 * through guards that know the current sign-in. Local commands change the record under its lock
 * and save it after the lock is released.
 */
#include "backend/account_actions.h"

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/auth_sync.h"
#include "backend/keychain_entries.h"
#include "backend/session_tokens.h"
#include "util/time.h"

namespace talvero::backend {

namespace {

Json auth_failure(const std::string& message) { return Json{{"success", false}, {"message", message}}; }

Json auth_success(const Json& auth) { return Json{{"success", true}, {"authState", auth}}; }

// Login and signup differ only in path and body. Nothing local is touched until the backend has
// answered, so a failed request leaves an existing session as it was. A failure to apply the
// answer is reported in the same form as a failed request.
Json authenticate_with_backend(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                               std::string_view path, const Json& data) {
  ApiRequest request = services.request(HttpMethod::post, path);
  request.json_body(data);
  auto answer = send_account_request(request);
  if (!answer) return auth_failure(answer.error().text());
  // What requests of the earlier sign-in would still change is dropped.
  auto auth = as_new_sign_in(session, [&] { return apply_auth_response(services, store, session, answer.value(), path); });
  if (!auth) return auth_failure(auth.error());
  return auth_success(auth.value());
}

Json post_user_message(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                       std::string_view path, const Json& payload) {
  // Signed out users can still write to us; the token's own failure is dropped.
  auto token = ensure_access_token(services, store, session);
  ApiRequest request = services.request(HttpMethod::post, path);
  request.json_body(payload);
  // Without a token the message goes out with no authorization, and the backend decides whether to
  // take it.
  if (token) request.bearer_token(token.value());
  auto answer = send_account_request(request);
  if (!answer) return Json{{"success", false}, {"error", answer.error().text()}};
  // The backend's answer is passed on as it came. Only a failed request gets the shape built
  // above, with the text under "error" rather than "message".
  return answer.value();
}

// Gives back the raw result instead of a finished reply, so the caller can try another path before
// it reports a failure.
HttpResult<Json> patch_profile(const AccountServices& services, std::string_view path, const std::string& token,
                               const Json& body) {
  ApiRequest request = services.request(HttpMethod::patch, path);
  request.json_body(body);
  request.bearer_token(token);
  return send_account_request(request);
}

}  // namespace

Json login(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data) {
  return authenticate_with_backend(services, store, session, "/auth/login", data);
}

Json signup(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data) {
  return authenticate_with_backend(services, store, session, "/auth/signup", data);
}

Json logout(const AccountServices& services, store::StoreCells& store, SessionCells& session) {
  // The backend is told only when memory holds a refresh token. The local sign-out below runs
  // either way.
  if (auto refresh_token = session_refresh_token(session)) {
    ApiRequest request = services.request(HttpMethod::post, "/auth/logout");
    request.json_body(Json{{"refreshToken", *refresh_token}});
    // The user is signed out locally whatever the backend says.
    (void)send_account_request(request);
  }
  // Signed out first: from then on no late refresh can write its token to
  // the keychain, so the entry stays deleted.
  clear_session(store, session);
  (void)keychain_delete(services, kRefreshTokenEntry);
  // Read after the session is cleared, so the pages and the caller both get the signed-out state.
  Json auth = cached_auth_state(store);
  emit_auth_state_changed(services, auth);
  return auth_success(auth);
}

// Differs from the forced variant only in the last argument; both leave the whole exchange to the
// sync code.
Json refresh_auth_state(const AccountServices& services, store::StoreCells& store, SessionCells& session) {
  return sync_auth_state(services, store, session, false);
}

Json refresh_auth_state_force(const AccountServices& services, store::StoreCells& store, SessionCells& session) {
  return sync_auth_state(services, store, session, true);
}

Json get_auth_state(store::StoreCells& store) { return cached_auth_state(store); }

// Needs neither session nor store, since the user asking for this is normally signed out.
Json request_password_reset(const AccountServices& services, const std::string& email) {
  ApiRequest request = services.request(HttpMethod::post, "/auth/forgot-password");
  request.json_body(Json{{"email", email}});
  auto answer = send_account_request(request);
  if (!answer) return auth_failure(answer.error().text());
  return answer.value();
}

Json update_user(const AccountServices& services, store::StoreCells& store, SessionCells& session, const Json& data) {
  auto token = ensure_access_token(services, store, session);
  if (!token) return auth_failure(token.error());
  // Noted before the requests go out. If the user signs out or in as someone else while they wait,
  // the number no longer matches and the answer is not applied to the wrong account.
  const std::uint64_t sign_in = current_sign_in(session);
  auto answer = patch_profile(services, "/me", token.value(), Json{{"profile", data}});
  // Backends without PATCH "/me" take the profile itself; only this second
  // error is reported.
  if (!answer) answer = patch_profile(services, "/me/profile", token.value(), data);
  if (!answer) return auth_failure(answer.error().text());

  Json auth;
  // The change, the read back and the event stay inside one guarded step, so what is announced
  // belongs to the sign-in that made the request. When the guard refuses, the closure does not run
  // and `auth` stays null.
  bool applied = while_signed_in_as(session, sign_in, [&] {
    apply_account_response(services, store, answer.value());
    auth = cached_auth_state(store);
    emit_auth_state_changed(services, auth);
  });
  if (!applied) return auth_failure(std::string(kNoSessionText));
  Json result = auth_success(auth);
  // Taken from the backend's answer rather than from the cached state, so the caller sees what
  // this request returned.
  result["profile"] = member_or_null(answer.value(), "profile");
  return result;
}

// Works without the network: it marks onboarding as done in the record and in the cached account
// state. A failed save is ignored, and the change then lives in memory only. The reply is a JSON
// null.
Json onboarding_complete(const AccountServices& services, store::StoreCells& store) {
  auto now = services.clock->wall_now();
  store.record.with([&](store::StoredAppData& record) {
    record.onboarding_completed = true;
    record.has_signed_in_before = true;
    // Works on a copy, starting from the signed-out state when nothing usable is cached, so the
    // members set below always have an object to go into.
    Json updated = record.cached_auth_state && record.cached_auth_state->is_object() ? *record.cached_auth_state
                                                                                      : signed_out_auth_state();
    updated["needsOnboarding"] = false;
    updated["lastSyncedAt"] = util::format_rfc3339(now);
    // A missing or null user is left alone; only an existing object gets the mark.
    if (auto user = updated.find("user"); user != updated.end() && user->is_object()) {
      (*user)["onboardingCompleted"] = true;
    }
    if (auto profile = updated.find("profile"); profile != updated.end() && profile->is_object()) {
      // Indexing adds the member as null when it is absent, and the next line then fills it in.
      Json& step = (*profile)["completed_step"];
      // Raises the step to at least 9 without ever lowering it: 3, a missing step or a text
      // becomes 9, while 12 stays 12.
      if (!is_integer_at_least(step, 10)) step = 9;
    }
    record.cached_auth_state = updated;
    // Sent under the store lock, so no other change of the record can slip in
    // between this one and its event. Sending only queues the event for the
    // main thread, so nothing ever waits on the lock because of it.
    emit_auth_state_changed(services, updated);
  });
  (void)store::save_store(store);
  return nullptr;
}

Json onboarding_get_state(store::StoreCells& store) {
  Json auth = cached_auth_state(store);
  // Both flags are read under one lock, so they belong together. The cached state above was read
  // separately and may be slightly older.
  auto [onboarding_completed, has_signed_in_before] = store.record.with([](const store::StoredAppData& record) {
    return std::pair(record.onboarding_completed, record.has_signed_in_before);
  });
  // A member of an object, or `fallback` when the member is absent.
  auto member_or = [](const Json& object, std::string_view key, Json fallback) {
    // Returns a copy, because the fallback is a parameter that ends with the call. A member that
    // is present but null is returned as null, not replaced by the fallback.
    return object.is_object() && object.contains(key) ? object[key] : fallback;
  };
  // This and the profile are references that may point into `auth`, so `auth` has to outlive the
  // reply built below.
  const Json& user = member_or_null(auth, "user");
  const Json& profile = member_or_null(auth, "profile");
  // "completed" is true when the stored flag is set or the cached state says "needsOnboarding" is
  // exactly false. A cached state without that member does not count as completed.
  return Json{
      {"completed", onboarding_completed || member_or_null(auth, "needsOnboarding") == Json(false)},
      {"hasSignedInBefore", has_signed_in_before},
      {"platform", "linux"},  // the platform this build reports everywhere
      {"authenticated", member_or(auth, "authenticated", false)},
      {"offline", member_or(auth, "offline", false)},
      {"email", member_or(user, "email", nullptr)},
      {"profile", profile},
      {"completed_step", member_or(profile, "completed_step", 0)},
  };
}

// Keeps the password apart from the rest: it goes to the keychain and to memory, while the stored
// record gets only the switch and the email. Keychain and save failures are ignored, and the reply
// is success in every case.
Json save_remember_me(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                      const Json& data) {
  const Json& enabled_value = member_or_null(data, "enabled");
  // Anything but a JSON boolean counts as off, so a malformed request removes the password instead
  // of keeping it.
  bool enabled = enabled_value.is_boolean() && enabled_value.get<bool>();
  const Json& email = member_or_null(data, "email");
  const Json& password = member_or_null(data, "password");
  // Enabled without a password text matches neither branch: the earlier password stays where it is
  // and only the record changes.
  if (enabled && password.is_string()) {
    (void)keychain_set(services, kRememberPasswordEntry, password.get_ref<const std::string&>());
    set_remembered_password(session, password.get<std::string>());
  } else if (!enabled) {
    (void)keychain_delete(services, kRememberPasswordEntry);
    set_remembered_password(session, std::nullopt);
  }
  store.record.with([&](store::StoredAppData& record) {
    record.remember_me = Json{{"enabled", enabled}, {"email", email}};
  });
  (void)store::save_store(store);
  return Json{{"success", true}};
}

Json load_remember_me(const AccountServices& services, store::StoreCells& store, SessionCells& session) {
  // Copied out under the lock, so the keychain call below runs without holding the store.
  Json stored = store.record.with([](const store::StoredAppData& record) { return record.remember_me; });
  const Json& enabled_value = member_or_null(stored, "enabled");
  bool enabled = enabled_value.is_boolean() && enabled_value.get<bool>();
  // The secret leaves the keychain only while the user wants it remembered.
  Json password = nullptr;
  if (enabled) {
    auto remembered = remembered_password(session);
    // Memory is asked first; the keychain is a slower second choice. A password found there is
    // returned but not put into memory, so the next call asks again.
    if (!remembered) remembered = keychain_get(services, kRememberPasswordEntry);
    if (remembered) password = *remembered;
  }
  return Json{{"enabled", enabled}, {"email", member_or_null(stored, "email")}, {"password", password}};
}

// Shares its sending and its error form with the support request; the path is the only difference.
Json submit_feedback(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                     const Json& payload) {
  return post_user_message(services, store, session, "/feedback", payload);
}

Json submit_support_request(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                            const Json& payload) {
  return post_user_message(services, store, session, "/support", payload);
}

}  // namespace talvero::backend
