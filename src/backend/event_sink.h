#pragma once
// Where the account code sends its page events. An empty sink drops them; a
// failure to send is never reported back.

#include <functional>
#include <string_view>

#include "util/json.h"

namespace talvero::backend {

using EventSink = std::function<void(std::string_view event, const util::Json& payload)>;

}  // namespace talvero::backend
