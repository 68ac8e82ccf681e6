/*
 * Turns an event into JavaScript text that calls the page's bridge. The payload becomes JSON text,
 * joins the quoted event and target in one envelope, and that envelope is escaped as a whole
 * before the fixed prefix and suffix go round it.
 */
#include "framework/event_script.h"

namespace talvero::framework {

// Both separators are three UTF-8 bytes, E2 80 A8 and E2 80 A9; they can only
// occur inside JSON strings, where the escape means the same character.
std::string escape_line_separators(std::string json_text) {
  const std::string& text = json_text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound lets a sequence cut short at the end pass through unchanged. Without the casts a
    // signed char would never equal 0xE2.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      auto third = static_cast<unsigned char>(text[i + 2]);
      if (third == 0xA8 || third == 0xA9) {
        out += third == 0xA8 ? "\\u2028" : "\\u2029";
        // Two here and one from the loop step over all three bytes.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string event_delivery_script_from_text(std::string_view event,
                                            const std::optional<std::string>& target,
                                            std::string_view payload_text) {
  std::string envelope = "{\"event\":";
  envelope += util::quote_json_string(event);
  envelope += ",\"payload\":";
  // Spliced in as it stands, so it must already be one complete JSON value.
  envelope += payload_text;
  envelope += ",\"target\":";
  envelope += target ? util::quote_json_string(*target) : "null";
  envelope += "}";

  std::string script(kEmitScriptPrefix);
  script += escape_line_separators(std::move(envelope));
  script += kEmitScriptSuffix;
  return script;
}

std::string event_delivery_script(std::string_view event, const std::optional<std::string>& target,
                                  const util::Json& payload) {
  return event_delivery_script_from_text(event, target, util::to_json_text(payload));
}

}  // namespace talvero::framework
