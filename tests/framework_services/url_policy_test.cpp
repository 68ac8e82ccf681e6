/*
 * Runs is_openable_url over a table of links and expected verdicts: accepted schemes in either
 * letter case, then other schemes, missing schemes and stray whitespace, which are refused.
 */
#include "framework/services/url_policy.h"

#include <gtest/gtest.h>

namespace talvero::framework {
namespace {

TEST(IsOpenableUrl, OnlyWebMailAndTelephoneLinks) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:someone@example.com", true},
      {"Tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.com", false},
      {"httpx://example.com", false},
      {"https", false},
      {"://example.com", false},
      {"/relative/path", false},
      {"", false},
      {" https://example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com\n--flag", false},
  };
  // The URL goes into the failure message because one assertion serves every row, and EXPECT lets
  // the rows after a mismatch still run.
  for (const auto& [url, openable] : cases) EXPECT_EQ(is_openable_url(url), openable) << url;
}

}  // namespace
}  // namespace talvero::framework
