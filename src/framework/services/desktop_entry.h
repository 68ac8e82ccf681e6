#pragma once
// The text of an XDG desktop entry that starts the application at login.

#include <filesystem>
#include <string>
#include <string_view>

namespace talvero::framework {

// A value of type string: backslash, line feed, tab and carriage return
// escaped, a leading space written "\s".
std::string desktop_string_value(std::string_view text);

// The Exec= value that runs `executable` with no arguments: the path in
// double quotes with ", `, $ and \ backslash-escaped and % doubled, then
// escaped as a string value (so a literal backslash becomes four).
std::string desktop_exec_value(const std::filesystem::path& executable);

// [Desktop Entry] with Type=Application, Name, Exec and
// X-GNOME-Autostart-enabled=true.
std::string autostart_entry_text(std::string_view app_name, const std::filesystem::path& executable);

}  // namespace talvero::framework
