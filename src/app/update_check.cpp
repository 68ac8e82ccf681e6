#include "app/update_check.h"

#include <charconv>
#include <system_error>
#include <thread>
#include <utility>

#include "backend/api_request.h"
#include "backend/http_error.h"
#include "backend/http_transport.h"
#include "util/log.h"

namespace talvero::app {

namespace {

using util::Json;

std::string_view without_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

Json error_status(std::string message, std::string_view current_version) {
  return Json{{"status", "error"}, {"message", std::move(message)}, {"currentVersion", current_version}};
}

// The feed's document, or the HTTP layer's error text.
util::Result<Json> fetch_feed(std::string_view site_url) {
  auto request = backend::ApiRequest(backend::HttpMethod::get, std::string(site_url) + "/updates/latest.json")
                     .header("user-agent", std::string(kUpdateUserAgent))
                     .time_limit(kUpdateCheckTimeLimit);
  auto sent = backend::send_request(request, backend::FailingBody::skip);
  if (!sent) return util::fail(sent.error().text());
  const auto& response = sent.value();
  if (response.status >= 400 && response.status <= 599) {
    return util::fail(backend::HttpError::status_error(response.status, response.url).text());
  }
  if (response.body_error) return util::fail(response.body_error->text());
  auto document = util::parse_json(response.body);
  if (!document) {
    return util::fail(backend::HttpError(backend::HttpErrorKind::decode, response.url, document.error()).text());
  }
  return std::move(document).value();
}

// platforms.<key>.url when it is a text (even empty); else the fallback page.
std::string download_url(const Json& feed, std::string_view site_url) {
  const Json* node = &feed;
  for (std::string_view key : {std::string_view("platforms"), kFeedPlatformKey, std::string_view("url")}) {
    if (!node->is_object() || !node->contains(key)) node = nullptr;
    if (!node) break;
    node = &(*node)[std::string(key)];
  }
  if (node && node->is_string()) return node->get<std::string>();
  return std::string(site_url) + std::string(kFallbackDownloadPath);
}

}  // namespace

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
    triple[piece++] = error == std::errc() ? value : 0;
    at = end;
  }
  return triple;
}

Json checking_status(std::string_view current_version) {
  return Json{{"status", "checking"}, {"message", "Checking for updates..."}, {"currentVersion", current_version}};
}

Json check_for_updates(std::string_view site_url, std::string_view current_version) {
  auto feed = fetch_feed(site_url);
  if (!feed) return error_status("Could not check for updates: " + feed.error(), current_version);
  const Json& document = feed.value();
  std::string latest;
  if (document.is_object() && document.contains("version") && document["version"].is_string()) {
    latest = std::string(without_leading_v(document["version"].get<std::string>()));
  }
  if (latest.empty()) return error_status("Could not read the latest release version.", current_version);

  if (parse_version(latest) > parse_version(current_version)) {
    return Json{{"status", "available"},
                {"message", "Talvero " + latest + " is available."},
                {"currentVersion", current_version},
                {"latestVersion", latest},
                {"downloadUrl", download_url(document, site_url)}};
  }
  return Json{{"status", "up-to-date"},
              {"message", "You're up to date on Talvero " + std::string(current_version) + "."},
              {"currentVersion", current_version},
              {"latestVersion", latest}};
}

void update_check_thread_main(framework::WeakAppHandle app, std::string site_url, std::string current_version) {
  Json status = check_for_updates(site_url, current_version);
  if (auto live = app.lock()) (void)live.emit(kUpdaterStatusEvent, status);
}

void start_update_check(const framework::AppHandle& app, std::string_view site_url) {
  try {
    std::thread(update_check_thread_main, app.weak(), std::string(site_url), app.identity().version).detach();
  } catch (const std::system_error& error) {
    util::log_line(std::string("failed to start the update check: ") + error.what());
  }
}

}  // namespace talvero::app
