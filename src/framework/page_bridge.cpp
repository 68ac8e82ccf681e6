/*
 * Lets a page request through only when its invoke key matches, its address has the application's
 * own origin and it came from a top frame. The origin is cut out of the address as text, so the
 * comparison with kPageOrigin is exact.
 */
#include "framework/page_bridge.h"

#include <cctype>

namespace talvero::framework {

namespace {

// Compares without an early exit, so the time taken says nothing about how
// much of a guessed key was right.
bool same_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  // Equal bytes XOR to zero, so one differing pair leaves a bit set here.
  return difference == 0;
}

}  // namespace

std::string page_origin(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  auto authority_end = uri.find_first_of("/?#", scheme_end + 3);
  std::string origin(uri.substr(0, authority_end));
  for (std::size_t i = 0; i < scheme_end; ++i) {
    origin[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(origin[i])));
  }
  return origin;
}

bool is_local_page(std::string_view uri) { return page_origin(uri) == kPageOrigin; }

util::Status check_page_request(const PageRequest& request, std::string_view invoke_key) {
  // An empty expected key is refused first, since an empty request key would equal it.
  if (invoke_key.empty() || !same_key(request.key, invoke_key)) {
    return util::fail(std::string(kWrongKeyText));
  }
  if (!is_local_page(request.page_uri)) return util::fail(std::string(kForeignOriginText));
  if (!request.top_frame) return util::fail(std::string(kSubFrameText));
  return {};
}

}  // namespace talvero::framework
