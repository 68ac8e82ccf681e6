#pragma once
// The page-side bridge script, ready to inject into one window's pages: the
// invoke key, the window label and the OS facts are written into it as JSON
// literals.

#include <string>
#include <string_view>

#include "util/json.h"

namespace talvero::framework::gtk {

// The bridge script as shipped, with its placeholders (compiled in at build time).
std::string_view bridge_source();

// `source` with every placeholder replaced by its JSON literal.
std::string fill_bridge_script(std::string_view source, std::string_view invoke_key,
                               std::string_view window_label, const util::Json& os_info);

// A JSON text that is also a safe JavaScript literal: U+2028 and U+2029,
// allowed raw in JSON strings but not in older JavaScript, are escaped.
std::string json_script_literal(const util::Json& value);

}  // namespace talvero::framework::gtk
