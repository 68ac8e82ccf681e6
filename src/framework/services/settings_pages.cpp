/*
 * Picks the desktop entries to try for a settings page, and the text to show when none helps. The
 * desktop string is split into names, each name is looked up in a fixed table, and the matching
 * panels are followed by general mixers. The order of the result is the order of preference, and
 * duplicates keep their earliest place. Nothing here checks what is installed.
 */
#include "framework/services/settings_pages.h"

#include <algorithm>
#include <cctype>

namespace talvero::framework {

namespace {

// One row of the table: desktop names that share the same panels, and the entries for each page.
// The views point at string literals, so they stay valid for the whole run.
struct DesktopPanels {
  std::vector<std::string_view> desktops;
  std::vector<std::string_view> microphone;
  std::vector<std::string_view> sound_input;
};

// Entries as the desktops install them (GNOME Settings 43, Plasma 5.27).
const std::vector<DesktopPanels>& desktop_panels() {
  static const std::vector<DesktopPanels> panels{
      {{"GNOME", "Unity"}, {"gnome-microphone-panel.desktop"}, {"gnome-sound-panel.desktop"}},
      {{"KDE"}, {"kcm_pulseaudio.desktop"}, {"kcm_pulseaudio.desktop"}},
  };
  return panels;
}

// Volume controls of the sound server, whatever the desktop; their input tab
// holds the microphone choice.
constexpr std::string_view kMixers[] = {"org.pulseaudio.pavucontrol.desktop", "pavucontrol.desktop",
                                        "pavucontrol-qt.desktop"};

// The four-iterator form of equal answers false for different lengths instead of reading past the
// shorter name. tolower is undefined for negative values other than EOF, hence the casts to
// unsigned char.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The names are views into text, so the caller's string must outlive them. Empty pieces are
// dropped: "ubuntu::GNOME" gives "ubuntu" and "GNOME".
std::vector<std::string_view> split_desktops(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    auto end = text.find(':');
    if (auto name = text.substr(0, end); !name.empty()) names.push_back(name);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return names;
}

void append_unique(std::vector<std::string>& entries, std::string_view entry) {
  if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.emplace_back(entry);
}

}  // namespace

std::vector<std::string> settings_page_entries(SettingsPage page, std::string_view current_desktop) {
  std::vector<std::string> entries;
  // Inserting into other programs is a property of the X11 session, not a
  // setting that any desktop offers.
  if (page == SettingsPage::accessibility) return entries;
  // For the microphone page, "ubuntu:GNOME" finds no row for "ubuntu" and then adds
  // gnome-microphone-panel.desktop, giving four entries once the mixers follow. "GNOME:Unity"
  // matches the same row twice, which append_unique reduces to one entry.
  for (auto desktop : split_desktops(current_desktop)) {
    for (const auto& panels : desktop_panels()) {
      bool matches = std::any_of(panels.desktops.begin(), panels.desktops.end(),
                                 [&](std::string_view name) { return same_name(name, desktop); });
      if (!matches) continue;
      // Accessibility has already returned, so whatever is not the microphone page is treated as
      // sound input.
      const auto& own = page == SettingsPage::microphone ? panels.microphone : panels.sound_input;
      for (auto entry : own) append_unique(entries, entry);
    }
  }
  // Added even for an unknown or empty desktop, so both audio pages have at least these entries to
  // try.
  for (auto mixer : kMixers) append_unique(entries, mixer);
  return entries;
}

std::string no_settings_page_text(SettingsPage page) {
  switch (page) {
    case SettingsPage::accessibility:
      return "This desktop has no setting for it: Talvero needs an X11 session with the XTest and XInput2 "
             "extensions to insert dictated text into other apps.";
    case SettingsPage::microphone:
      return "No microphone settings were found for this desktop. Install a volume control such as pavucontrol, "
             "then try again.";
    case SettingsPage::sound_input:
      // Leaves the switch for the sound text below, which keeps a return on every path.
      break;
  }
  return "No sound settings were found for this desktop. Install a volume control such as pavucontrol, then "
         "try again.";
}

}  // namespace talvero::framework
