#pragma once
// The update check: fetches the site's feed, compares the versions and
// reports one `updater-status`. It never downloads or runs anything.
//
// Feed, GET {site}/updates/latest.json (other members are ignored):
//   {"version": "1.4.8", "platforms": {"linux-x86_64": {"url": "https://..."}}}
// `updater-status` payload: {status, message, currentVersion} plus
// `latestVersion` ("available", "up-to-date") and `downloadUrl` ("available").

#include <chrono>
#include <string>
#include <string_view>

#include "framework/app_handle.h"
#include "app/update_feed.h"
#include "util/json.h"

namespace talvero::app {

inline constexpr std::string_view kUpdaterStatusEvent = "updater-status";
inline constexpr std::string_view kUpdateUserAgent = "Talvero";
inline constexpr std::chrono::milliseconds kUpdateCheckTimeLimit{10000};

// {status: "checking", message: "Checking for updates...", currentVersion}.
util::Json checking_status(std::string_view current_version);

// One check against `site_url` (no trailing slash); the final status.
util::Json check_for_updates(std::string_view site_url, std::string_view current_version);

// The body of the check's thread: one check, then its status to every page
// while the application still exists. A failed delivery is ignored.
void update_check_thread_main(framework::WeakAppHandle app, std::string site_url, std::string current_version);

// Starts that thread, detached. The HTTP call never runs on the main thread.
void start_update_check(const framework::AppHandle& app, std::string_view site_url);

}  // namespace talvero::app
