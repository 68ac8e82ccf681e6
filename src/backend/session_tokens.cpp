#include "backend/session_tokens.h"

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/keychain_entries.h"
#include "store/settings.h"
#include "util/guard.h"
#include "util/time.h"
#include "util/unicode.h"

namespace talvero::backend {

namespace {

// A failed refresh that means the backend refused this refresh token.
bool is_rejection(const HttpError& error) {
  if (error.kind() != HttpErrorKind::status || !error.status()) return false;
  int status = *error.status();
  return status == 400 || status == 401 || status == 403;
}

std::uint64_t expiry_ms(const Json& session, std::uint64_t now_ms) {
  const Json& expires_at = member_or_null(session, "accessTokenExpiresAt");
  if (expires_at.is_string()) {
    if (auto parsed = util::parse_rfc3339_ms(expires_at.get_ref<const std::string&>())) {
      return *parsed < 0 ? 0 : static_cast<std::uint64_t>(*parsed);
    }
  }
  return now_ms + kDefaultAccessTokenLifetimeMs;
}

// The answer as it may be kept: the session's two tokens removed.
Json without_session_tokens(Json answer) {
  if (answer.is_object()) {
    if (auto session = answer.find("session"); session != answer.end() && session->is_object()) {
      session->erase("accessToken");
      session->erase("refreshToken");
    }
  }
  return answer;
}

// The refresh token of a stored answer: the session's one when that path
// exists, else the top-level one; only a text that is not blank counts.
std::optional<std::string> stored_refresh_token(const Json& auth_session) {
  if (!auth_session.is_object()) return std::nullopt;
  const Json& session = member_or_null(auth_session, "session");
  const Json* candidate = nullptr;
  if (session.is_object() && session.contains("refreshToken")) {
    candidate = &session["refreshToken"];
  } else if (auto top = auth_session.find("refreshToken"); top != auth_session.end()) {
    candidate = &*top;
  }
  if (candidate == nullptr || !candidate->is_string()) return std::nullopt;
  const auto& text = candidate->get_ref<const std::string&>();
  if (util::is_blank(text)) return std::nullopt;
  return text;
}

void strip_stored_tokens(Json& auth_session) {
  if (!auth_session.is_object()) return;
  auth_session.erase("accessToken");
  auth_session.erase("refreshToken");
  if (auto session = auth_session.find("session"); session != auth_session.end() && session->is_object()) {
    session->erase("accessToken");
    session->erase("refreshToken");
  }
}

// The cached access token while it has more than the margin left.
std::optional<std::string> usable_access_token(const AccountServices& services, SessionCells& session) {
  std::uint64_t usable_after = services.now_ms() + kAccessTokenMarginMs;
  return session.access_token.with([&](const std::optional<AccessTokenCache>& cache) {
    return cache && usable_after < cache->expires_at_ms ? std::optional<std::string>(cache->token) : std::nullopt;
  });
}

void clear_session_cells(store::StoreCells& store, SessionCells& session) {
  store.record.with([](store::StoredAppData& record) {
    record.auth_session.reset();
    record.cached_auth_state = signed_out_auth_state();
  });
  session.access_token.set(std::nullopt);
  session.refresh_token.set(std::nullopt);
  (void)store::save_store(store);
}

// POST "/auth/refresh" with the refresh token and what its outcome changes,
// each change made only while the sign-in it was asked for still holds.
util::Result<std::string> refresh_access_token(const AccountServices& services, store::StoreCells& store,
                                               SessionCells& session) {
  const std::uint64_t sign_in = current_sign_in(session);
  auto refresh_token = session_refresh_token(session);
  if (!refresh_token) refresh_token = load_refresh_token(services, store, session);
  if (!refresh_token) return util::fail(std::string(kNoSessionText));

  ApiRequest request = services.request(HttpMethod::post, "/auth/refresh");
  request.json_body(Json{{"refreshToken", *refresh_token}});
  auto answer = send_account_request(request);
  if (!answer) {
    const HttpError& error = answer.error();
    if (is_network_error(error)) {
      (void)while_signed_in_as(session, sign_in, [&] { mark_auth_offline(services, store); });
    } else if (is_rejection(error)) {
      // Refused: signed out, unless a sign-out or a new sign-in came first.
      session.sign_in_count.with([&](std::uint64_t& count) {
        if (count != sign_in) return;
        ++count;
        clear_session_cells(store, session);
        (void)keychain_delete(services, kRefreshTokenEntry);
      });
    }
    // A passing server fault (5xx, 408, 429) or an unreadable answer keeps
    // the session, so the next call can try again.
    return util::fail(error.text());
  }

  std::optional<util::Result<Json>> applied;
  (void)while_signed_in_as(session, sign_in, [&] {
    applied = apply_auth_response(services, store, session, answer.value(), "/auth/refresh");
  });
  // Signed out (or in anew) while the refresh was under way: its answer is dropped.
  if (!applied) return util::fail(std::string(kNoSessionText));
  if (!*applied) return util::fail(applied->error());
  const Json& access_token = member_or_null(member_or_null(answer.value(), "session"), "accessToken");
  if (!access_token.is_string()) return util::fail(std::string(kNoAccessTokenText));
  return access_token.get<std::string>();
}

}  // namespace

void set_access_token(SessionCells& session, std::string token, std::uint64_t expires_at_ms) {
  session.access_token.set(AccessTokenCache{std::move(token), expires_at_ms});
}

std::optional<std::string> session_refresh_token(SessionCells& session) { return session.refresh_token.get(); }

void set_refresh_token(SessionCells& session, std::optional<std::string> token) {
  session.refresh_token.set(std::move(token));
}

std::optional<std::string> remembered_password(SessionCells& session) { return session.remembered_password.get(); }

void set_remembered_password(SessionCells& session, std::optional<std::string> password) {
  session.remembered_password.set(std::move(password));
}

std::uint64_t current_sign_in(SessionCells& session) { return session.sign_in_count.get(); }

util::Result<std::string> ensure_access_token(const AccountServices& services, store::StoreCells& store,
                                              SessionCells& session) {
  if (auto cached = usable_access_token(services, session)) return *cached;

  std::optional<std::promise<util::Result<std::string>>> leading;
  auto outcome = session.token_refresh.with([&](std::optional<std::shared_future<util::Result<std::string>>>& flight) {
    if (!flight) flight = leading.emplace().get_future().share();
    return *flight;
  });
  if (!leading) return outcome.get();

  // The refresh before this one may have ended between the first look at the
  // cache and taking the lead: its token is then in the cache.
  auto refreshed = util::guarded("token refresh", [&] {
    auto cached = usable_access_token(services, session);
    return cached ? util::Result<std::string>(*cached) : refresh_access_token(services, store, session);
  });
  // The flight ends before its outcome is given: a caller that comes later
  // finds the new token in the cache, or leads a refresh of its own.
  session.token_refresh.set(std::nullopt);
  leading->set_value(refreshed);
  return refreshed;
}

util::Result<Json> apply_auth_response(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                                       const Json& answer, std::string_view path) {
  // The answer becomes `authSession`; its user and profile sit as deep
  // inside `cachedAuthState`.
  if (!store::fits_in_record(answer, 1)) return util::fail(std::string(util::kTooDeepText));
  const Json& answered = member_or_null(answer, "session");
  if (const Json& access_token = member_or_null(answered, "accessToken"); access_token.is_string()) {
    set_access_token(session, access_token.get<std::string>(), expiry_ms(answered, services.now_ms()));
  }
  if (const Json& refresh_token = member_or_null(answered, "refreshToken"); refresh_token.is_string()) {
    const auto& token = refresh_token.get_ref<const std::string&>();
    set_refresh_token(session, token);
    if (auto written = keychain_set(services, kRefreshTokenEntry, token); !written) {
      return util::fail(written.error());
    }
  }

  Json auth = auth_state_from_account(member_or_null(answer, "user"), member_or_null(answer, "profile"),
                                      services.clock->wall_now());
  bool signup = path == "/auth/signup";
  store.record.with([&](store::StoredAppData& record) {
    record.auth_session = without_session_tokens(answer);
    record.settings = store::normalize_settings(record.settings);
    if (signup) record.settings["cloudBackupEnabled"] = true;
    record.cached_auth_state = auth;
    record.has_signed_in_before = true;
    record.onboarding_completed = !auth["needsOnboarding"].get<bool>();
  });
  if (auto saved = store::save_store(store); !saved) return util::fail(saved.error());
  emit_auth_state_changed(services, auth);
  return auth;
}

std::optional<std::string> load_refresh_token(const AccountServices& services, store::StoreCells& store,
                                              SessionCells& session) {
  std::optional<std::string> token = keychain_get(services, kRefreshTokenEntry);

  if (!token) {
    token = store.record.with([](store::StoredAppData& record) -> std::optional<std::string> {
      if (!record.auth_session) return std::nullopt;
      auto found = stored_refresh_token(*record.auth_session);
      if (found) strip_stored_tokens(*record.auth_session);
      return found;
    });
    if (token) (void)store::save_store(store);
  }

  if (!token && services.legacy_refresh_token &&
      member_or_null(cached_auth_state(store), "authenticated") == Json(true)) {
    if (auto store_path = store.path.get()) token = services.legacy_refresh_token(*store_path);
  }

  if (!token) return std::nullopt;
  set_refresh_token(session, *token);
  (void)keychain_set(services, kRefreshTokenEntry, *token);
  return token;
}

void clear_session(store::StoreCells& store, SessionCells& session) {
  as_new_sign_in(session, [&] { clear_session_cells(store, session); });
}

}  // namespace talvero::backend
