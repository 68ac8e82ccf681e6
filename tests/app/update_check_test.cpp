// The update check against a feed on loopback, and the version reading.

#include "app/update_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_backend/fake_backend.h"

namespace talvero::app {
namespace {

using testing::FakeAnswer;
using testing::FakeBackend;
using util::Json;

// One row of the table: a version text and the three numbers it must give.
struct VersionCase {
  const char* text;
  VersionTriple expected;
};

TEST(ParseVersion, ReadsTheFirstThreeNumbers) {
  // Leading small v's are dropped and the text is split at whatever is not a digit. Empty pieces
  // do not count, so "..3..1" gives 3 and 1, with 0 filling the third place. A number too large
  // for 64 bits becomes 0 but keeps its place, and a fourth number, as in "1.4.7-beta.2", is
  // ignored.
  const VersionCase cases[] = {
      {"1.4.7", {1, 4, 7}},
      {"vv1.4.7", {1, 4, 7}},
      {"1.10.0", {1, 10, 0}},
      {"1.4.7-beta.2", {1, 4, 7}},
      {"2.0", {2, 0, 0}},
      {"V2.0.0", {2, 0, 0}},  // a capital V is a separator, not stripped
      {"..3..1", {3, 1, 0}},
      {"1.18446744073709551616.2", {1, 0, 2}},  // beyond 64 bits
      {"18446744073709551615", {18446744073709551615u, 0, 0}},
      {"", {0, 0, 0}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version(text), expected) << text;
}

// Runs the check against a feed on loopback and builds the complete answers expected from it.
// Tests compare whole objects, so an extra or absent key fails as well.
class UpdateCheck : public ::testing::Test {
 protected:
  // Sets the feed anew on each call, so one test can go through many feeds. The running version is
  // fixed at 1.4.7, which the expected answers below rely on.
  Json check_with_feed(const Json& feed) {
    backend.answer("GET", "/updates/latest.json", FakeAnswer(200, feed.dump()));
    return check_for_updates(backend.base_url(), "1.4.7");
  }
  // The feed's version text goes into the message as the check reports it: "V2.0.0" keeps its
  // capital V, although its numbers are read as 2, 0, 0.
  Json available(const std::string& latest, const std::string& url) const {
    return Json{{"status", "available"},
                {"message", "Talvero " + latest + " is available."},
                {"currentVersion", "1.4.7"},
                {"latestVersion", latest},
                {"downloadUrl", url}};
  }
  // The message names the running version, while latestVersion carries the feed's, which may be
  // older. There is no download address in this answer.
  Json up_to_date(const std::string& latest) const {
    return Json{{"status", "up-to-date"},
                {"message", "You're up to date on Talvero 1.4.7."},
                {"currentVersion", "1.4.7"},
                {"latestVersion", latest}};
  }
  // The address offered when the feed gives no text address for this platform.
  std::string fallback() const { return backend.base_url() + "/download/linux"; }

  FakeBackend backend;
};

TEST_F(UpdateCheck, ComparesTheFeedVersionWithTheCurrentOne) {
  // The same address goes into each feed, so the cases differ by version alone.
  Json platforms = {{"linux-x86_64", {{"url", "https://dl.example/t.AppImage"}}}};
  struct Case {
    Json version;
    Json expected;
  };
  // Versions compare number by number. "1.4" reads as 1.4.0, which is below 1.4.7, so there is
  // nothing to offer; 1.10.0 is newer because 10 > 4, although as text it would sort before
  // "1.4.7". The pre-release has the same three numbers and counts as equal. A version that is not
  // text, or has nothing left after its v's, is an error.
  const Case cases[] = {
      {"v1.4.7", up_to_date("1.4.7")},
      {"1.4.7-beta.2", up_to_date("1.4.7-beta.2")},
      {"1.4", up_to_date("1.4")},
      {"1.10.0", available("1.10.0", "https://dl.example/t.AppImage")},
      {"2.0", available("2.0", "https://dl.example/t.AppImage")},
      {"V2.0.0", available("V2.0.0", "https://dl.example/t.AppImage")},
      {2, Json{{"status", "error"},
               {"message", "Could not read the latest release version."},
               {"currentVersion", "1.4.7"}}},
      {"vvv", Json{{"status", "error"},
                   {"message", "Could not read the latest release version."},
                   {"currentVersion", "1.4.7"}}},
  };
  for (const auto& [version, expected] : cases) {
    EXPECT_EQ(check_with_feed(Json{{"version", version}, {"platforms", platforms}}), expected) << version.dump();
  }
  auto seen = backend.requests_to("GET", "/updates/latest.json");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().header("user-agent"), "Talvero");
}

TEST_F(UpdateCheck, DownloadAddressFallsBackOnlyWithoutATextUrl) {
  EXPECT_EQ(check_with_feed(Json{{"version", "1.5.0"}}), available("1.5.0", fallback()));
  // A number in place of the address counts as no address, and so does an entry for another
  // platform only.
  EXPECT_EQ(check_with_feed(Json{{"version", "1.5.0"}, {"platforms", {{"linux-x86_64", {{"url", 7}}}}}}),
            available("1.5.0", fallback()));
  EXPECT_EQ(check_with_feed(Json{{"version", "1.5.0"}, {"platforms", {{"darwin-aarch64", {{"url", "x"}}}}}}),
            available("1.5.0", fallback()));
  // An empty text is still a text, so it is passed on and the fallback is not used.
  EXPECT_EQ(check_with_feed(Json{{"version", "1.5.0"}, {"platforms", {{"linux-x86_64", {{"url", ""}}}}}}),
            available("1.5.0", ""));
}

TEST_F(UpdateCheck, FailuresOfTheFeedAreReported) {
  backend.answer("GET", "/updates/latest.json", FakeAnswer(404, "{}"));
  Json missing = check_for_updates(backend.base_url(), "1.4.7");
  EXPECT_EQ(missing["status"], "error");
  // An HTTP error status is reported with the full address that was asked, so the whole message
  // can be compared.
  EXPECT_EQ(missing["message"], "Could not check for updates: HTTP status client error (404 Not Found) for url (" +
                                    backend.base_url() + "/updates/latest.json)");

  backend.answer("GET", "/updates/latest.json", FakeAnswer(200, "<html>", "text/html"));
  Json garbled = check_for_updates(backend.base_url(), "1.4.7");
  EXPECT_EQ(garbled["status"], "error");
  // rfind with position 0 tests for a prefix and gives 0 only if the message starts with it. The
  // rest of the text is left open.
  EXPECT_EQ(garbled["message"].get<std::string>().rfind("Could not check for updates: error decoding response body", 0),
            0u)
      << garbled["message"];

  // A port without a listener makes the request itself fail, which must read differently from a
  // bad status or a bad body.
  Json unreachable = check_for_updates("http://127.0.0.1:" + std::to_string(FakeBackend::closed_port()), "1.4.7");
  EXPECT_EQ(unreachable["status"], "error");
  EXPECT_EQ(unreachable["message"].get<std::string>().rfind("Could not check for updates: error sending request", 0),
            0u)
      << unreachable["message"];
}

}  // namespace
}  // namespace talvero::app
