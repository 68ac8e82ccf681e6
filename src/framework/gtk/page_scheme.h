#pragma once
// Our pages' URI scheme on a web context: "talvero://localhost/<path>" is
// answered from the embedded asset table, and the scheme counts as secure and
// CORS-enabled, so module scripts and fetch behave as on https. Under
// "/.bridge-reply/<token>" it hands out, once, a large answer kept for the
// page's bridge.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "framework/gtk/kept_replies.h"

namespace talvero::framework {
class AssetTable;
}

namespace talvero::framework::gtk {

// `assets` (may be null: every request answers 404) must outlive the context.
// Pages (HTML answers) carry `content_security_policy` as a response header
// when it is not empty; WebKitGTK applies it as it would for https.
void register_page_scheme(WebKitWebContext* context, const AssetTable* assets,
                          const std::string& content_security_policy, std::shared_ptr<KeptReplies> kept_replies);

}  // namespace talvero::framework::gtk
