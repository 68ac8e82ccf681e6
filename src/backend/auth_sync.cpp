#include "backend/auth_sync.h"

#include "backend/account_request.h"
#include "backend/auth_state.h"
#include "backend/session_tokens.h"

namespace talvero::backend {

util::Json sync_auth_state(const AccountServices& services, const app::AppState& state, bool force) {
  auto token = ensure_access_token(services, state);
  if (!token) return cached_auth_state(state);

  ApiRequest request = services.request(HttpMethod::get, force ? "/me?refresh=true" : "/me");
  request.bearer_token(token.value());
  auto answer = send_account_request(request);
  if (!answer) {
    if (is_network_error(answer.error())) mark_auth_offline(services, state);
    return cached_auth_state(state);
  }
  apply_account_response(services, state, answer.value());
  util::Json auth = cached_auth_state(state);
  emit_auth_state_changed(services, auth);
  return auth;
}

}  // namespace talvero::backend
