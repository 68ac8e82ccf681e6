#include "util/url_text.h"

namespace talvero::util {

namespace {

// Where an address's authority (user information, host and port) ends: at the
// path, query or fragment, or at a character that ends the address in prose.
constexpr std::string_view kAuthorityEnd = "/?#\\ \t\r\n\"'<>()[]{}";

}  // namespace

std::string without_url_user_info(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto separator = text.find("://", pos);
    if (separator == std::string_view::npos) break;
    const std::size_t authority = separator + 3;
    out.append(text.substr(pos, authority - pos));
    auto end = text.find_first_of(kAuthorityEnd, authority);
    if (end == std::string_view::npos) end = text.size();
    // The last "@" ends the user information: a password may hold one.
    const auto at = text.substr(authority, end - authority).rfind('@');
    pos = at == std::string_view::npos ? authority : authority + at + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace talvero::util
