#pragma once
// The two texts that cross the bridge: a page's request {"key","cmd","payload"}
// and the native answer {"ok":true,"value"} or {"ok":false,"error"}.

#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace talvero::framework::gtk {

struct BridgeMessage {
  std::string key;
  std::string cmd;
  util::Json payload;  // an object when the page sent none
};

// Fails with a text the page can show when the message is not such an object.
util::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// `value_or_error` is the answer, or (ok == false) the error text as a JSON
// string.
std::string reply_envelope_text(bool ok, const util::Json& value_or_error);

}  // namespace talvero::framework::gtk
