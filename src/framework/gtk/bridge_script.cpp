/*
 * Builds the script for one window by copying a template and writing three values into it as JSON
 * text. Strings go through the same serialiser as the OS facts, so a quote or backslash in a
 * window label cannot end its literal early.
 */
#include "framework/gtk/bridge_script.h"

#include "framework/event_script.h"

namespace talvero::framework::gtk {

namespace {

constexpr std::string_view kKeyPlaceholder = "__TLV_INVOKE_KEY__";
constexpr std::string_view kLabelPlaceholder = "__TLV_WINDOW_LABEL__";
constexpr std::string_view kOsInfoPlaceholder = "__TLV_OS_INFO__";

void replace_all(std::string& text, std::string_view placeholder, const std::string& literal) {
  // Searching resumes behind the inserted literal, so a value that contains the placeholder itself
  // is not expanded again and the loop ends.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + literal.size())) {
    text.replace(at, placeholder.size(), literal);
  }
}

}  // namespace

std::string json_script_literal(const util::Json& value) {
  return escape_line_separators(util::to_json_text(value));
}

std::string fill_bridge_script(std::string_view source, std::string_view invoke_key,
                               std::string_view window_label, const util::Json& os_info) {
  std::string script(source);
  replace_all(script, kKeyPlaceholder, json_script_literal(std::string(invoke_key)));
  replace_all(script, kLabelPlaceholder, json_script_literal(std::string(window_label)));
  replace_all(script, kOsInfoPlaceholder, json_script_literal(os_info));
  return script;
}

}  // namespace talvero::framework::gtk
