/*
 * Decides from the feed's document whether a newer release exists and builds the status for the
 * pages. Versions are reduced to three numbers and compared in order, major first. The document is
 * untrusted in shape, so each member's type is tested before it is read.
 */
#include "app/update_feed.h"

#include <charconv>
#include <string>
#include <system_error>
#include <utility>

namespace talvero::app {

namespace {

using util::Json;

std::string_view without_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

// platforms.<key>.url when it is a text (even empty); else the fallback page.
std::string download_url(const Json& feed, std::string_view site_url) {
  const Json* node = &feed;
  for (std::string_view key : {std::string_view("platforms"), kFeedPlatformKey, std::string_view("url")}) {
    // Tested at each level before indexing, because a const JSON value must not be indexed with a
    // key it lacks. A feed without "platforms" stops at the first step and gets the fallback page.
    if (!node->is_object() || !node->contains(key)) node = nullptr;
    if (!node) break;
    node = &(*node)[std::string(key)];
  }
  if (node && node->is_string()) return node->get<std::string>();
  return std::string(site_url) + std::string(kFallbackDownloadPath);
}

}  // namespace

// Never fails. "v1.4.8-beta2" gives 1, 4, 8 and ignores the 2 once three pieces are filled, while
// "1.4" gives 1, 4, 0.
VersionTriple parse_version(std::string_view text) {
  text = without_leading_v(text);
  VersionTriple triple{0, 0, 0};
  std::size_t piece = 0;
  std::size_t at = 0;
  while (at < text.size() && piece < triple.size()) {
    if (text[at] < '0' || text[at] > '9') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::uint64_t value = 0;
    auto [ptr, error] = std::from_chars(text.data() + at, text.data() + end, value);
    (void)ptr;
    // from_chars reports a number beyond 64 bits as an error; the piece still takes its place as
    // 0, so later pieces do not shift.
    triple[piece++] = error == std::errc() ? value : 0;
    at = end;
  }
  return triple;
}

Json update_error_status(std::string message, std::string_view current_version) {
  return Json{{"status", "error"}, {"message", std::move(message)}, {"currentVersion", current_version}};
}

Json update_status_from_feed(const Json& feed, std::string_view site_url, std::string_view current_version) {
  std::string latest;
  if (feed.is_object() && feed.contains("version") && feed["version"].is_string()) {
    // The view points into a temporary string that lives until the end of this statement, so the
    // text is copied here.
    latest = std::string(without_leading_v(feed["version"].get<std::string>()));
  }
  // Also reached by a version of nothing but "v"s, which is empty once they are skipped.
  if (latest.empty()) return update_error_status("Could not read the latest release version.", current_version);

  // Compared as numbers, not text, so 1.10.0 is newer than 1.9.9. Equal or older releases both
  // fall through to "up-to-date".
  if (parse_version(latest) > parse_version(current_version)) {
    return Json{{"status", "available"},
                {"message", "Talvero " + latest + " is available."},
                {"currentVersion", current_version},
                {"latestVersion", latest},
                {"downloadUrl", download_url(feed, site_url)}};
  }
  return Json{{"status", "up-to-date"},
              {"message", "You're up to date on Talvero " + std::string(current_version) + "."},
              {"currentVersion", current_version},
              {"latestVersion", latest}};
}

}  // namespace talvero::app
