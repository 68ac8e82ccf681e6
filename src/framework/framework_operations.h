#pragma once
// The framework operations a page may call ("event|listen", "window|title",
// ...), after the access rules allowed them. Main thread only.

#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace talvero::framework {

namespace detail {
class AppCore;
}

inline constexpr std::string_view kNotSupportedText = "not supported on this platform";

// `window_label` is the calling page's window; window operations act on it
// unless the arguments name another one ("label").
util::Result<util::Json> run_framework_operation(detail::AppCore& core, std::string_view operation,
                                                 std::string_view window_label,
                                                 const util::Json& args);

}  // namespace talvero::framework
