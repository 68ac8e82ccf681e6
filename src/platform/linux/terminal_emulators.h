#pragma once
// Which windows are terminal emulators, by their WM_CLASS, and how each
// pastes and copies. The one table of terminals lives in the .cpp.

#include <optional>
#include <string>
#include <string_view>

#include "platform/key_sender.h"

namespace talvero::platform::linux_x11 {

struct WmClass {
  std::string instance;
  std::string class_name;
};

// WM_CLASS holds two NUL-ended strings, the instance then the class; none
// when the property holds no class.
std::optional<WmClass> parse_wm_class(std::string_view property);

// Standard unless the instance or class names a known terminal (any case).
PasteStyle paste_style_of(const WmClass& wm_class);

}  // namespace talvero::platform::linux_x11
