#include "util/url_text.h"

namespace talvero::util {

namespace {

// Where an address's authority (user information, host and port) ends, as
// the URL standard reads it: at the path, query or fragment ("\\" starts a
// path in http and https). White space cannot be part of an address and ends
// one in prose. Nothing else ends it: a password may hold brackets, quotes
// and "@" (the last "@" ends the user information).
constexpr std::string_view kAuthorityEnd = "/?#\\ \t\r\n\f\v";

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
    const auto at = text.substr(authority, end - authority).rfind('@');
    pos = at == std::string_view::npos ? authority : authority + at + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace talvero::util
