#include "platform/linux/terminal_emulators.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace talvero::platform::linux_x11 {

namespace {

struct Terminal {
  std::string_view name;  // a WM_CLASS instance or class name, lower case
  PasteStyle style;
};

// xterm and urxvt paste the primary selection with Shift+Insert and have no
// copy key by default; the others copy and paste the clipboard with
// Control+Shift+C and Control+Shift+V.
constexpr std::array kTerminals = {
    Terminal{"xterm", PasteStyle::PrimarySelection},
    Terminal{"uxterm", PasteStyle::PrimarySelection},
    Terminal{"urxvt", PasteStyle::PrimarySelection},
    Terminal{"rxvt", PasteStyle::PrimarySelection},
    Terminal{"gnome-terminal", PasteStyle::Terminal},
    Terminal{"gnome-terminal-server", PasteStyle::Terminal},
    Terminal{"konsole", PasteStyle::Terminal},
    Terminal{"kitty", PasteStyle::Terminal},
    Terminal{"alacritty", PasteStyle::Terminal},
    Terminal{"xfce4-terminal", PasteStyle::Terminal},
    Terminal{"terminator", PasteStyle::Terminal},
    Terminal{"tilix", PasteStyle::Terminal},
    Terminal{"mate-terminal", PasteStyle::Terminal},
    Terminal{"lxterminal", PasteStyle::Terminal},
    Terminal{"qterminal", PasteStyle::Terminal},
};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::optional<PasteStyle> style_of_name(std::string_view name) {
  const std::string lower = lower_ascii(name);
  auto found = std::find_if(kTerminals.begin(), kTerminals.end(),
                            [&](const Terminal& terminal) { return terminal.name == lower; });
  if (found == kTerminals.end()) return std::nullopt;
  return found->style;
}

}  // namespace

std::optional<WmClass> parse_wm_class(std::string_view property) {
  const auto instance_end = property.find('\0');
  if (instance_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = property.substr(instance_end + 1);
  rest = rest.substr(0, rest.find('\0'));
  if (rest.empty()) return std::nullopt;
  return WmClass{std::string(property.substr(0, instance_end)), std::string(rest)};
}

PasteStyle paste_style_of(const WmClass& wm_class) {
  if (auto style = style_of_name(wm_class.class_name)) return *style;
  return style_of_name(wm_class.instance).value_or(PasteStyle::Standard);
}

}  // namespace talvero::platform::linux_x11
