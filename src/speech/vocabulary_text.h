#pragma once
// Text helpers for reading the models' vocabulary files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace talvero::speech {

// Lines split at line feeds, each without one trailing carriage return; a
// final line feed does not start another line.
std::vector<std::string_view> split_lines(std::string_view text);

// Without trailing White_Space characters.
std::string_view trim_end_white_space(std::string_view text);

// The file as UTF-8 text. Errors are the system's text, or
// "stream did not contain valid UTF-8".
util::Result<std::string> read_utf8_file(const std::filesystem::path& path);

// An unsigned decimal number with an optional leading '+'; none when the text
// is anything else or does not fit.
std::optional<std::uint64_t> parse_unsigned_id(std::string_view text);

// Every U+2581 (the word-start marker of the vocabularies) becomes one space.
std::string replace_word_markers(std::string_view token);

// A signed 64-bit decimal number with an optional sign. The errors are
// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type" and
// "number too small to fit in target type", the first problem met reading
// left to right.
util::Result<std::int64_t> parse_signed_id(std::string_view text);

}  // namespace talvero::speech
