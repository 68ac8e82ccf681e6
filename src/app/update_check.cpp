/*
 * Runs one update check on its own thread and sends the outcome to the pages as a status. The feed
 * is fetched, then compared with the running version by the feed reader. Failures on the way
 * become an "error" status with a readable text, so a started check ends in one status as long as
 * the application still exists.
 */
#include "app/update_check.h"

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

// The feed's document, or the HTTP layer's error text.
util::Result<Json> fetch_feed(std::string_view site_url) {
  auto request = backend::ApiRequest(backend::HttpMethod::get, std::string(site_url) + "/updates/latest.json")
                     .header("user-agent", std::string(kUpdateUserAgent))
                     .time_limit(kUpdateCheckTimeLimit);
  auto sent = backend::send_request(request, backend::FailingBody::skip);
  if (!sent) return util::fail(sent.error().text());
  const auto& response = sent.value();
  // The status is judged before the body, so a 404 whose body also broke off is reported as the
  // 404. The body is parsed only after both tests pass.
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

}  // namespace

Json checking_status(std::string_view current_version) {
  return Json{{"status", "checking"}, {"message", "Checking for updates..."}, {"currentVersion", current_version}};
}

Json check_for_updates(std::string_view site_url, std::string_view current_version) {
  auto feed = fetch_feed(site_url);
  if (!feed) return update_error_status("Could not check for updates: " + feed.error(), current_version);
  return update_status_from_feed(feed.value(), site_url, current_version);
}

// The application is held weakly during the request and locked only for delivery, so a slow site
// cannot keep it alive.
void update_check_thread_main(framework::WeakAppHandle app, std::string site_url, std::string current_version) {
  Json status = check_for_updates(site_url, current_version);
  if (auto live = app.lock()) (void)live.emit(kUpdaterStatusEvent, status);
}

void start_update_check(const framework::AppHandle& app, std::string_view site_url) {
  try {
    // The site and version are copied because the thread may outlive the caller's views. If it
    // cannot start, the failure is only logged and no final status follows.
    std::thread(update_check_thread_main, app.weak(), std::string(site_url), app.identity().version).detach();
  } catch (const std::system_error& error) {
    util::log_line(std::string("failed to start the update check: ") + error.what());
  }
}

}  // namespace talvero::app
