#pragma once
// The product's web site, which serves the update feed and the download page.
// The one place that names it; the check takes it as a parameter.

#include <string_view>

namespace talvero::app {

// https only, with certificate and host checks on.
inline constexpr std::string_view kUpdateSiteUrl = "https://talvero.app";

}  // namespace talvero::app
