#pragma once
// Reading the update feed's document into the final `updater-status`:
//   {"version": "1.4.8", "platforms": {"linux-x86_64": {"url": "https://..."}}}
// (other members are ignored). No request is made here, so any document the
// site may serve can be read in isolation.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/json.h"

namespace talvero::app {

inline constexpr std::string_view kFeedPlatformKey = "linux-x86_64";
inline constexpr std::string_view kFallbackDownloadPath = "/download/linux";

using VersionTriple = std::array<std::uint64_t, 3>;

// Leading lower-case "v"s skipped; split at every character that is not an
// ASCII digit, empty pieces dropped; the first three pieces are major, minor
// and patch. A missing piece, or one beyond 64 bits, is 0.
VersionTriple parse_version(std::string_view text);

// "available" (with `latestVersion` and `downloadUrl`), "up-to-date" (with
// `latestVersion`), or "error" when the document holds no readable version.
util::Json update_status_from_feed(const util::Json& feed, std::string_view site_url,
                                   std::string_view current_version);

// {status: "error", message, currentVersion}.
util::Json update_error_status(std::string message, std::string_view current_version);

}  // namespace talvero::app
