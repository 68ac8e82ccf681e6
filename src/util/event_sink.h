#pragma once
// Where a sub-system sends its page events. An empty sink drops them; a
// failure to send is never reported back.

#include <functional>
#include <string_view>

#include "util/json.h"

namespace talvero::util {

using EventSink = std::function<void(std::string_view event, const Json& payload)>;

inline void emit_event(const EventSink& sink, std::string_view event, const Json& payload) {
  if (sink) sink(event, payload);
}

}  // namespace talvero::util
