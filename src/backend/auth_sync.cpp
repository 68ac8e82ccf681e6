/*
 * Fetches the account with a bearer token and brings the cached state in line with the outcome.
 * Every path answers with an account state, falling back to the cached one.
 */
#include "backend/auth_sync.h"

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/session_tokens.h"

namespace talvero::backend {

util::Json sync_auth_state(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                           bool force) {
  auto token = ensure_access_token(services, store, session);
  if (!token) return cached_auth_state(store);
  // Noted before the request goes out, so that the answer can be matched against the sign-in it
  // was asked for.
  const std::uint64_t sign_in = current_sign_in(session);

  ApiRequest request = services.request(HttpMethod::get, force ? "/me?refresh=true" : "/me");
  request.bearer_token(token.value());
  auto answer = send_account_request(request);
  // An answer that comes after a sign-out (or a new sign-in) changes nothing.
  if (!answer) {
    if (is_network_error(answer.error())) {
      (void)while_signed_in_as(session, sign_in, [&] { mark_auth_offline(services, store); });
    }
    return cached_auth_state(store);
  }
  util::Json auth;
  bool applied = while_signed_in_as(session, sign_in, [&] {
    apply_account_response(services, store, answer.value());
    // Read back instead of taken from the answer, because store_auth_state may decline a record
    // and keep the earlier one.
    auth = cached_auth_state(store);
    emit_auth_state_changed(services, auth);
  });
  // When the block did not run, `auth` is still null and must not be returned.
  return applied ? auth : cached_auth_state(store);
}

}  // namespace talvero::backend
