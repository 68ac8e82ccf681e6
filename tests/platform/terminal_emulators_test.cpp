// Terminal emulators told apart by WM_CLASS: the paste style each gets.

#include "platform/linux/terminal_emulators.h"

#include <gtest/gtest.h>

#include <string>

namespace talvero::platform::linux_x11 {
namespace {

using namespace std::string_literals;

TEST(TerminalEmulators, PasteStyleByWmClass) {
  struct Case {
    // Holds the raw property bytes: instance name, NUL, class name, NUL. The s suffix on the
    // literals keeps the embedded NULs, so "xterm\0XTerm\0"s is 12 bytes; built from a plain char
    // pointer it would end after "xterm".
    std::string property;
    PasteStyle style;
  };
  const Case cases[] = {
      {"xterm\0XTerm\0"s, PasteStyle::PrimarySelection},
      {"urxvt\0URxvt\0"s, PasteStyle::PrimarySelection},
      {"gnome-terminal-server\0Gnome-terminal\0"s, PasteStyle::Terminal},
      {"konsole\0konsole\0"s, PasteStyle::Terminal},
      {"Alacritty\0Alacritty\0"s, PasteStyle::Terminal},
      {"kitty\0kitty\0"s, PasteStyle::Terminal},
      {"xfce4-terminal\0Xfce4-terminal\0"s, PasteStyle::Terminal},
      {"kgx\0org.gnome.Console\0"s, PasteStyle::Terminal},
      {"org.gnome.Ptyxis\0org.gnome.Ptyxis\0"s, PasteStyle::Terminal},
      {"org.wezfurlong.wezterm\0org.wezfurlong.wezterm\0"s, PasteStyle::Terminal},
      {"st-256color\0St\0"s, PasteStyle::Terminal},
      {"ghostty\0com.mitchellh.ghostty\0"s, PasteStyle::Terminal},
      {"tabby\0Tabby\0"s, PasteStyle::Terminal},
      {"work\0XTerm\0"s, PasteStyle::PrimarySelection},  // a renamed instance keeps its class
      {"gedit\0Gedit\0"s, PasteStyle::Standard},
      {"xtermish\0Xtermish\0"s, PasteStyle::Standard},  // whole names only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    auto parsed = parse_wm_class(c.property);
    // Stops the whole test at the first property that does not parse, since the next line
    // dereferences the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(paste_style_of(*parsed), c.style);
  }
}

TEST(TerminalEmulators, MalformedWmClassHasNoClass) {
  // The class is the second string, and here it is missing or empty. The sizes 0, 5, 6 and 2 tell
  // the inputs apart in a failure message, where NULs would be hard to see.
  for (const std::string& property : {""s, "xterm"s, "xterm\0"s, "\0\0"s}) {
    EXPECT_FALSE(parse_wm_class(property)) << property.size();
  }
  // Only the last NUL is missing: the class then runs to the end of the 11 bytes and still counts.
  auto unterminated = parse_wm_class("xterm\0XTerm"s);
  ASSERT_TRUE(unterminated);
  EXPECT_EQ(unterminated->class_name, "XTerm");
}

}  // namespace
}  // namespace talvero::platform::linux_x11
