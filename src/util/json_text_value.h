#pragma once
// A value whose JSON text is already written (by util's writers, or kept
// from them): the writers put that text in as it is. It lets a large answer
// made of kept texts (a long history) reach a page without being read back
// into values and written again. Held as a binary value of its own subtype,
// which nothing else in the application makes.

#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace talvero::util {

Json json_text_value(std::string_view json_text);
bool is_json_text_value(const Json& value);
// The written text of such a value.
std::string_view json_text_of(const Json& value);
// The value the text stands for (read back); any other value as it is.
Result<Json> read_json_text_value(const Json& value);

}  // namespace talvero::util
