/*
 * Picks the backend address from the environment, falling back to a built-in default.
 */
#include "backend/api_base_url.h"

#include <cstdlib>
#include <optional>

namespace talvero::backend {

namespace {

std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  // Null means unset. A variable set to nothing gives an empty string, which still counts as found
  // and ends the search.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string api_base_url() {
  if (auto value = read_variable("API_BASE_URL")) return *value;
  if (auto value = read_variable("TLV_API_BASE_URL")) return *value;
  return std::string(kDefaultApiBaseUrl);
}

}  // namespace talvero::backend
