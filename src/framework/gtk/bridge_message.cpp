/*
 * Reads a page's request from JSON text and writes the answer that goes back. Parsing checks the
 * outer shape only; what the payload must hold is left to whoever runs the command.
 */
#include "framework/gtk/bridge_message.h"

#include "util/json_text_value.h"

namespace talvero::framework::gtk {

util::Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  auto parsed = util::parse_json(text);
  if (!parsed) return util::fail("Invalid bridge message: " + parsed.error());
  const auto& value = parsed.value();
  if (!value.is_object()) return util::fail("Invalid bridge message: expected a JSON object");

  BridgeMessage message;
  auto key = value.find("key");
  // A missing key is accepted and leaves the field empty; only a key of another type fails.
  if (key != value.end() && !key->is_string()) {
    return util::fail("Invalid bridge message: `key` must be a string");
  }
  if (key != value.end()) message.key = key->get<std::string>();

  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return util::fail("Invalid bridge message: `cmd` must be a non-empty string");
  }
  message.cmd = cmd->get<std::string>();

  auto payload = value.find("payload");
  // Null counts as missing and becomes an empty object. Other types pass unchanged, so the payload
  // need not be an object.
  message.payload = payload == value.end() || payload->is_null() ? util::Json::object() : *payload;
  return message;
}

std::string reply_envelope_text(bool ok, const util::Json& value_or_error) {
  if (ok) {
    // The envelope's keys in byte order around the answer's text, written in
    // place, so a large answer is copied once.
    std::string envelope = R"({"ok":true,"value":)";
    // Room for the answer's text and the closing brace, so appending need not reallocate.
    if (util::is_json_text_value(value_or_error)) {
      envelope.reserve(envelope.size() + util::json_text_of(value_or_error).size() + 1);
    }
    util::append_json_text(envelope, value_or_error);
    envelope += '}';
    return envelope;
  }
  util::Json envelope = util::Json::object();
  envelope["ok"] = false;
  // An error that is no string is sent as its JSON text, so "error" is always a string.
  envelope["error"] = value_or_error.is_string() ? value_or_error.get<std::string>()
                                                 : util::to_json_text(value_or_error);
  return util::to_json_text(envelope);
}

}  // namespace talvero::framework::gtk
