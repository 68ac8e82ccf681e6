/*
 * Holds the fixed allow list for framework operations called by pages and the check that applies
 * it. The rules are plain data made by one function, and the check reads them without changing
 * anything, so a new operation is open to pages only after its name is added to the list. Window,
 * operation and page origin must all pass, and there is no rule per window: both windows share the
 * same operations.
 */
#include "framework/access_rules.h"

#include <algorithm>

namespace talvero::framework {

AccessRules page_access_rules() {
  AccessRules rules;
  // These labels are compared exactly, so a window created under another label is refused every
  // operation.
  rules.windows = {"main", "recording_overlay"};
  rules.local_pages_only = true;
  // Each entry must match the requested name character for character, with no wildcards. For
  // example "window|title" is listed and passes, while "window|close" is not and is refused.
  rules.allowed_operations = {
      // application
      "app|version", "app|name", "app|identifier", "app|bundle_type", "app|framework_version",
      "app|register_listener", "app|remove_listener",
      // events
      "event|listen", "event|unlisten", "event|emit", "event|emit_to",
      // windows: read-only getters and the title bar's maximise toggle
      "window|available_monitors", "window|current_monitor", "window|primary_monitor",
      "window|monitor_from_point", "window|cursor_position", "window|get_all_windows",
      "window|inner_position", "window|outer_position", "window|inner_size", "window|outer_size",
      "window|is_always_on_top", "window|is_closable", "window|is_decorated", "window|is_enabled",
      "window|is_focused", "window|is_fullscreen", "window|is_maximizable", "window|is_maximized",
      "window|is_minimizable", "window|is_minimized", "window|is_resizable", "window|is_visible",
      "window|scale_factor", "window|theme", "window|title", "window|internal_toggle_maximize",
      // web views
      "webview|get_all_webviews", "webview|webview_position", "webview|webview_size",
      "webview|internal_toggle_devtools",
      // images
      "image|new", "image|from_bytes", "image|from_path", "image|rgba", "image|size",
      // menus
      "menu|new", "menu|append", "menu|prepend", "menu|insert", "menu|remove", "menu|remove_at",
      "menu|items", "menu|get", "menu|popup", "menu|create_default", "menu|set_as_app_menu",
      "menu|set_as_window_menu", "menu|set_as_windows_menu_for_nsapp",
      "menu|set_as_help_menu_for_nsapp", "menu|text", "menu|set_text", "menu|is_enabled",
      "menu|set_enabled", "menu|is_checked", "menu|set_checked", "menu|set_accelerator",
      "menu|set_icon",
      // tray
      "tray|new", "tray|get_by_id", "tray|remove_by_id", "tray|set_icon", "tray|set_menu",
      "tray|set_tooltip", "tray|set_title", "tray|set_visible", "tray|set_temp_dir_path",
      "tray|set_icon_as_template", "tray|set_show_menu_on_left_click",
      // paths
      "path|resolve_directory", "path|resolve", "path|normalize", "path|join", "path|dirname",
      "path|extname", "path|basename", "path|is_absolute",
      // resources
      "resources|close",
      // opener (links limited to web, mail and telephone addresses)
      "opener|open_url", "opener|reveal_item_in_dir",
      // OS information
      "os|platform", "os|version", "os|os_type", "os|family", "os|arch", "os|exe_extension",
      "os|locale",
  };
  return rules;
}

// Expects the operation without the "plugin:" prefix. With the page rules, "event|listen" from a
// local page in "main" is allowed; "plugin:event|listen" is refused because no entry carries the
// prefix.
bool is_operation_allowed(const AccessRules& rules, std::string_view operation,
                          std::string_view window_label, bool local_page) {
  // A page that is not local is turned away before the lists are searched, whatever its window
  // label.
  if (rules.local_pages_only && !local_page) return false;
  auto covers = [](const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  // An empty list covers nothing, so default rules without windows or operations refuse
  // everything.
  return covers(rules.windows, window_label) && covers(rules.allowed_operations, operation);
}

}  // namespace talvero::framework
