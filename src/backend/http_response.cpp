/*
 * Finds a header by name; equal lengths are required first, since `strncasecmp` alone would let
 * "Content-Type" match a longer name starting with it.
 */
#include "backend/http_response.h"

#include <strings.h>

namespace talvero::backend {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& entry : headers) {
    if (entry.name.size() == name.size() &&
        strncasecmp(entry.name.c_str(), name.data(), name.size()) == 0) {
      return entry.value;
    }
  }
  return std::nullopt;
}

}  // namespace talvero::backend
