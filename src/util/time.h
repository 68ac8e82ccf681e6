#pragma once
// RFC 3339 date-times (GCC 12 has no std::format or
// chrono::parse, so both directions are written here).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::util {

// UTC, "T" between date and time, a fraction of 3, 6 or 9 digits only when
// the sub-second part is not zero (the shortest exact one), offset "+00:00".
std::string format_rfc3339(std::chrono::system_clock::time_point time);
std::string format_rfc3339_ms(std::int64_t unix_ms);

// Any RFC 3339 date-time ("Z" or a numeric offset, optional fraction, "T" or
// "t" or " " as separator) to milliseconds since the epoch (negative before
// 1970); none when the text is not one.
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

}  // namespace talvero::util
