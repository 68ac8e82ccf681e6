#pragma once
// Checks a media type handed in by a page before it goes into a request head.

#include <string_view>

namespace talvero::speech {

// "type/subtype" of token characters, then any number of "; name=value"
// parameters (value a token or a quoted string); no control characters.
bool is_well_formed_media_type(std::string_view text);

}  // namespace talvero::speech
