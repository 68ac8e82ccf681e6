/*
 * Decides by scheme whether an address may be opened, and words the refusal. Spaces and control
 * bytes are ruled out first, then the part before the first colon is checked, lowercased and
 * compared with a short list. What follows the colon is not parsed.
 */
#include "framework/services/url_policy.h"

#include <algorithm>
#include <array>
#include <string>

namespace talvero::framework {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_openable_url(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the cast keeps UTF-8 text from being refused for that.
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
      })) {
    return false;
  }
  auto colon = url.find(':');
  // An empty address has no colon, so it is refused before front() is reached.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url.front())) return false;

  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  constexpr std::array<std::string_view, 4> allowed{"http", "https", "mailto", "tel"};
  // The whole scheme must match: "HTTPS:" passes as "https", while "httpx:" does not.
  return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

util::Status check_openable_url(std::string_view url) {
  if (is_openable_url(url)) return {};
  return util::fail("Refused to open \"" + std::string(url) +
                    "\": only http, https, mailto and tel addresses are opened");
}

}  // namespace talvero::framework
