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
// Control+Shift+C and Control+Shift+V. Each terminal is listed by every name it
// sets as its WM_CLASS instance or class: the program's name and, where the
// toolkit puts it there (GTK 4 applications), its application id in
// reverse-DNS form; Electron terminals set their name in lower case as the
// instance.
constexpr std::array kTerminals = {
    Terminal{"xterm", PasteStyle::PrimarySelection},
    Terminal{"uxterm", PasteStyle::PrimarySelection},
    Terminal{"urxvt", PasteStyle::PrimarySelection},
    Terminal{"rxvt", PasteStyle::PrimarySelection},
    // GNOME Terminal, GNOME Console, Ptyxis
    Terminal{"gnome-terminal", PasteStyle::Terminal},
    Terminal{"gnome-terminal-server", PasteStyle::Terminal},
    Terminal{"org.gnome.terminal", PasteStyle::Terminal},
    Terminal{"kgx", PasteStyle::Terminal},
    Terminal{"org.gnome.console", PasteStyle::Terminal},
    Terminal{"ptyxis", PasteStyle::Terminal},
    Terminal{"org.gnome.ptyxis", PasteStyle::Terminal},
    Terminal{"org.gnome.ptyxis.devel", PasteStyle::Terminal},
    // KDE: Konsole, Yakuake
    Terminal{"konsole", PasteStyle::Terminal},
    Terminal{"org.kde.konsole", PasteStyle::Terminal},
    Terminal{"yakuake", PasteStyle::Terminal},
    Terminal{"org.kde.yakuake", PasteStyle::Terminal},
    // Xfce, MATE, LXDE, LXQt, Enlightenment, elementary, Deepin, COSMIC
    Terminal{"xfce4-terminal", PasteStyle::Terminal},
    Terminal{"mate-terminal", PasteStyle::Terminal},
    Terminal{"lxterminal", PasteStyle::Terminal},
    Terminal{"qterminal", PasteStyle::Terminal},
    Terminal{"terminology", PasteStyle::Terminal},
    Terminal{"io.elementary.terminal", PasteStyle::Terminal},
    Terminal{"deepin-terminal", PasteStyle::Terminal},
    Terminal{"com.system76.cosmicterm", PasteStyle::Terminal},
    // Others in wide use
    Terminal{"kitty", PasteStyle::Terminal},
    Terminal{"alacritty", PasteStyle::Terminal},
    Terminal{"org.wezfurlong.wezterm", PasteStyle::Terminal},
    Terminal{"wezterm", PasteStyle::Terminal},
    Terminal{"st", PasteStyle::Terminal},
    Terminal{"st-256color", PasteStyle::Terminal},
    Terminal{"terminator", PasteStyle::Terminal},
    Terminal{"tilix", PasteStyle::Terminal},
    Terminal{"com.gexperts.tilix", PasteStyle::Terminal},
    Terminal{"sakura", PasteStyle::Terminal},
    Terminal{"guake", PasteStyle::Terminal},
    Terminal{"tilda", PasteStyle::Terminal},
    Terminal{"blackbox", PasteStyle::Terminal},
    Terminal{"com.raggesilver.blackbox", PasteStyle::Terminal},
    Terminal{"ghostty", PasteStyle::Terminal},
    Terminal{"com.mitchellh.ghostty", PasteStyle::Terminal},
    Terminal{"cool-retro-term", PasteStyle::Terminal},
    Terminal{"tabby", PasteStyle::Terminal},
    Terminal{"hyper", PasteStyle::Terminal},
    Terminal{"contour", PasteStyle::Terminal},
    Terminal{"org.contourterminal.contour", PasteStyle::Terminal},
    Terminal{"roxterm", PasteStyle::Terminal},
    Terminal{"termite", PasteStyle::Terminal},
    Terminal{"rio", PasteStyle::Terminal},
    Terminal{"dev.warp.warp", PasteStyle::Terminal},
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
