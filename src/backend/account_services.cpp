#include "backend/account_services.h"

namespace talvero::backend {

std::uint64_t AccountServices::now_ms() const {
  auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
  return since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
}

ApiRequest AccountServices::request(HttpMethod method, std::string_view path) const {
  ApiRequest built = api_request(method, path);
  built.time_limit(request_time_limit);
  return built;
}

void AccountServices::emit(std::string_view event, const util::Json& payload) const {
  util::emit_event(emit_event, event, payload);
}

}  // namespace talvero::backend
