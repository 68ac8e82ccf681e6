#pragma once
// Everything the application is built from that is fixed at build time: its
// identity, the configured windows, the access rules for framework operations
// called by pages, and the embedded page assets.

#include <string>
#include <vector>

#include "framework/app_handle.h"
#include "framework/window_config.h"

namespace talvero::framework {

class AssetTable;
struct RgbaImage;

// Which windows' pages may call which framework operations. Operations are
// named "<module>|<operation>", e.g. "event|listen"; app commands are not
// subject to these rules.
struct AccessRules {
  std::vector<std::string> windows;              // labels the capability covers
  std::vector<std::string> allowed_operations;   // exact operation names
  bool local_pages_only = true;                  // only pages served from the embedded table
};

struct Context {
  AppIdentity identity;
  std::vector<WindowConfig> windows;  // the configured windows
  AccessRules access_rules;
  const AssetTable* assets = nullptr;  // the embedded front end; lives for the whole process
  // Sent as the Content-Security-Policy of every page served from `assets`;
  // empty: none.
  std::string content_security_policy;
  // The icon of every window (and the tray's picture); none: no icon. Lives
  // for the whole process.
  const RgbaImage* default_window_icon = nullptr;
};

}  // namespace talvero::framework
