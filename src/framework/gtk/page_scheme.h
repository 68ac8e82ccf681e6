#pragma once
// Our pages' URI scheme on a web context: "talvero://localhost/<path>" is
// answered from the embedded asset table, and the scheme counts as secure and
// CORS-enabled, so module scripts and fetch behave as on https.

#include <webkit2/webkit2.h>

namespace talvero::framework {
class AssetTable;
}

namespace talvero::framework::gtk {

// `assets` (may be null: every request answers 404) must outlive the context.
void register_page_scheme(WebKitWebContext* context, const AssetTable* assets);

}  // namespace talvero::framework::gtk
