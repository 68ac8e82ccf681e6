/*
 * Gives account code its time, requests and events through one set of replaceable parts, so a
 * clock, time limit or sink put in by a test takes effect.
 */
#include "backend/account_services.h"

namespace talvero::backend {

std::uint64_t AccountServices::now_ms() const { return util::unix_ms(clock->wall_now()); }

ApiRequest AccountServices::request(HttpMethod method, std::string_view path) const {
  ApiRequest built = api_request(method, path);
  built.time_limit(request_time_limit);
  return built;
}

void AccountServices::emit(std::string_view event, const util::Json& payload) const {
  util::emit_event(emit_event, event, payload);
}

}  // namespace talvero::backend
