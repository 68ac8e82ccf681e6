#pragma once
// The script that hands one event to a page's bridge. A backend evaluates it
// in the top frame of every page the event goes to.

#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace talvero::framework {

inline constexpr std::string_view kEmitScriptPrefix = "window.__TLV_BRIDGE__._emit(";
inline constexpr std::string_view kEmitScriptSuffix = ")";

// JSON text made safe to splice into a script as a literal: U+2028 and U+2029
// (allowed raw in JSON strings, not in older JavaScript) become escapes.
std::string escape_line_separators(std::string json_text);

// `window.__TLV_BRIDGE__._emit({"event":..,"payload":..,"target":..})`.
// `target` is the window label of an event sent to one window, null for an
// event sent to all. The payload keeps its members sorted by key. U+2028 and
// U+2029 are written as escapes: JSON allows them raw in strings, older
// JavaScript does not.
std::string event_delivery_script(std::string_view event, const std::optional<std::string>& target,
                                  const util::Json& payload);

// The same from a payload already written as JSON text.
std::string event_delivery_script_from_text(std::string_view event,
                                            const std::optional<std::string>& target,
                                            std::string_view payload_text);

}  // namespace talvero::framework
