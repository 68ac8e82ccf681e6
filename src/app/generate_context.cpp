/*
 * Fills the framework's configuration from constants and built-in data, without reading any file
 * or environment. The window entry is made by its own function, so the same values serve the first
 * window and a later re-creation.
 */
#include "app/generate_context.h"

#include <string>

#include "app/default_window_icon.h"
#include "framework/access_rules.h"
#include "framework/content_policy.h"
#include "framework/services/asset_table.h"

namespace talvero::app {

framework::WindowConfig main_window_config() {
  framework::WindowConfig config;
  config.label = std::string(kMainWindowLabel);
  config.page = "index.html";
  config.title = std::string(kProductName);
  config.size = {1100, 780};
  // Resizing stops at this size, in the same logical units as the 1100 by 780 start size.
  config.min_size = framework::LogicalSize{860, 620};
  config.centered = true;
  config.resizable = true;
  config.maximizable = true;
  config.minimizable = true;
  config.closable = true;
  config.visible = true;
  config.focused = true;
  config.focusable = true;
  config.decorations = true;
  config.transparent = false;
  config.always_on_top = false;
  config.skip_taskbar = false;
  config.file_drop_enabled = true;
  config.create_at_start = true;
  config.panel = false;
  return config;
}

framework::Context generate_context() {
  framework::Context context;
  context.identity = {std::string(kProductName), std::string(kVersion), std::string(kIdentifier),
                      std::string(kPackageName)};
  // The label in this entry is the name by which the running application looks the window up.
  context.windows = {main_window_config()};
  context.access_rules = framework::page_access_rules();
  // Assets and icon are held by address, not copied, so both objects must outlive the context.
  context.assets = &framework::embedded_assets();
  context.content_security_policy = std::string(framework::kOwnPagesOnlyPolicy);
  context.default_window_icon = &default_window_icon();
  return context;
}

}  // namespace talvero::app
