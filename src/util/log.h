#pragma once
// Logging: one line per message on standard error, no levels, no log file.

#include <string>
#include <string_view>

namespace talvero::util {

// Writes the message and a line break in one write, so lines of different
// threads never mix.
void log_line(std::string_view message);

// A copy with every line feed written as the two characters backslash and n.
std::string escape_newlines(std::string_view text);

}  // namespace talvero::util
