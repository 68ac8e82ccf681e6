/*
 * Builds the autostart entry's text, escaping the name once and the executable path twice, first
 * for Exec quoting and then as a string value.
 */
#include "framework/services/desktop_entry.h"

namespace talvero::framework {

std::string desktop_string_value(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only a leading space needs this, as readers skip blanks after the equals sign.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_exec_value(const std::filesystem::path& executable) {
  std::string quoted = "\"";
  for (char c : executable.native()) {
    // The order of the two passes matters: `$` becomes `\$` here and `\\$` in the file. The
    // opening quote also keeps a space in the path from ever being the leading one.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return desktop_string_value(quoted);
}

std::string autostart_entry_text(std::string_view app_name, const std::filesystem::path& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + desktop_string_value(app_name) + "\n" +
         "Exec=" + desktop_exec_value(executable) + "\n" +
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace talvero::framework
