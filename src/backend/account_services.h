#pragma once
// What the account code needs from outside the application state: the
// keychain, the event sink, the clock, the request time limit and the earlier
// version's store. The application makes one at start-up; tests make their own
// with fakes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/api_request.h"
#include "util/event_sink.h"
#include "platform/keychain.h"
#include "util/clock.h"

namespace talvero::backend {

// The refresh token kept by the earlier desktop version's store, found from
// the current store path (decoded), or none.
using LegacyRefreshTokenReader = std::function<std::optional<std::string>(const std::filesystem::path& store_path)>;

struct AccountServices {
  std::shared_ptr<platform::Keychain> keychain;
  util::EventSink emit_event;
  std::shared_ptr<const util::Clock> clock = util::system_clock();
  std::chrono::milliseconds request_time_limit = kRequestTimeLimit;
  LegacyRefreshTokenReader legacy_refresh_token;

  // Unix milliseconds; 0 for a clock before 1970.
  std::uint64_t now_ms() const;
  // `api_request` with this time limit.
  ApiRequest request(HttpMethod method, std::string_view path) const;
  void emit(std::string_view event, const util::Json& payload) const;
};

}  // namespace talvero::backend
