/*
 * Converts a launch to and from its message on the socket: a four-byte length, highest byte first,
 * then a JSON object with `args` and `cwd`. The reader takes the header first to learn how many
 * bytes of JSON to expect.
 */
#include "framework/services/handover_message.h"

#include "util/json.h"

namespace talvero::framework {

util::Result<std::string> encode_handover(const Handover& handover) {
  util::Json message = {{"args", handover.args}, {"cwd", handover.cwd}};
  // Arguments and paths may hold bytes that are not UTF-8; they are replaced here, where the
  // default handling would throw.
  std::string json = message.dump(-1, ' ', false, util::Json::error_handler_t::replace);
  if (json.size() > kMaxHandoverSize) {
    return util::fail("the launch arguments are too long to hand over (" + std::to_string(json.size()) +
                      " bytes, at most " + std::to_string(kMaxHandoverSize) + ")");
  }
  auto length = static_cast<std::uint32_t>(json.size());
  std::string out;
  out.reserve(kHandoverHeaderSize + json.size());
  // A length of 258 is written as the bytes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xff);
  out += json;
  return out;
}

std::uint32_t handover_length(const unsigned char (&header)[kHandoverHeaderSize]) {
  // Widened before shifting, as a first byte of 128 or more would not fit a signed int.
  return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) | (std::uint32_t{header[2]} << 8) |
         std::uint32_t{header[3]};
}

// Types are checked before each `get`, which would throw on a mismatch. An empty `args` list is
// accepted and other members are ignored.
util::Result<Handover> decode_handover(std::string_view json_text) {
  auto parsed = util::parse_json(json_text);
  if (!parsed) return util::fail("the handover message is not JSON: " + parsed.error());
  const util::Json& message = parsed.value();
  if (!message.is_object()) return util::fail("the handover message is not an object");

  auto cwd = message.find("cwd");
  auto args = message.find("args");
  if (cwd == message.end() || !cwd->is_string()) return util::fail("the handover message has no text cwd");
  if (args == message.end() || !args->is_array()) return util::fail("the handover message has no args list");

  Handover handover;
  handover.cwd = cwd->get<std::string>();
  for (const auto& arg : *args) {
    if (!arg.is_string()) return util::fail("the handover message has an argument that is not text");
    handover.args.push_back(arg.get<std::string>());
  }
  return handover;
}

}  // namespace talvero::framework
