#pragma once
// Cutting a text from outside to a size that a log line or a stored record can take.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvero::util {

// The text unchanged when it has at most `max_bytes` bytes; otherwise its
// longest prefix of whole characters that leaves room for "…" (three bytes),
// followed by "…". An invalid byte counts as one character. `max_bytes` is at least 3.
std::string clip_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace talvero::util
