#pragma once
// Which texts may name an event.

#include <string_view>

namespace talvero::framework {

// Non-empty, and only ASCII letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

// The error text for a name that is not valid.
inline constexpr std::string_view kInvalidEventNameText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

}  // namespace talvero::framework
