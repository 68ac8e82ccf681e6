/*
 * Packs finished JSON text into a binary Json value, and recognises, views or parses it again by
 * the subtype that sets it apart from other binary values.
 */
#include "util/json_text_value.h"

#include <cstdint>
#include <vector>

namespace talvero::util {

namespace {

// The binary subtype that marks a written JSON text.
constexpr std::uint8_t kJsonTextSubtype = 0x4a;

}  // namespace

Json json_text_value(std::string_view json_text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(json_text.data());
  return Json::binary(std::vector<std::uint8_t>(bytes, bytes + json_text.size()), kJsonTextSubtype);
}

bool is_json_text_value(const Json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kJsonTextSubtype;
}

// The view points into the bytes held by value, so it must not outlive them; get_binary throws for
// a value that is not binary.
std::string_view json_text_of(const Json& value) {
  const auto& bytes = value.get_binary();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<Json> read_json_text_value(const Json& value) {
  if (!is_json_text_value(value)) return value;
  return parse_json(json_text_of(value));
}

}  // namespace talvero::util
