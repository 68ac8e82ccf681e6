#include "framework/gtk/navigation_policy.h"

#include "framework/page_bridge.h"
#include "framework/services/url_policy.h"

namespace talvero::framework::gtk {

NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_gesture) {
  // Only a link the user followed is handed to another program, so a page
  // can never open things on its own.
  auto elsewhere = is_openable_url(uri) && user_gesture ? NavigationVerdict::OpenExternally
                                                        : NavigationVerdict::Refuse;
  if (new_window) return elsewhere;
  // Empty frames inherit their parent's origin and load nothing.
  if (is_local_page(uri) || uri == "about:blank" || uri == "about:srcdoc") {
    return NavigationVerdict::Allow;
  }
  return elsewhere;
}

}  // namespace talvero::framework::gtk
