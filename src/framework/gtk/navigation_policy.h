#pragma once
// What a web view does with a navigation its page asks for: our own pages
// stay in the view; web, mail and telephone links the user followed open in
// the desktop's handlers; everything else (other origins, dropped files,
// new windows) is refused.

#include <string_view>

namespace talvero::framework::gtk {

enum class NavigationVerdict { Allow, OpenExternally, Refuse };

NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_gesture);

}  // namespace talvero::framework::gtk
