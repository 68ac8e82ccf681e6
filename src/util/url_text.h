#pragma once
// Addresses inside texts meant for people: error texts and log lines.

#include <string>
#include <string_view>

namespace talvero::util {

// `text` with the user information ("ann:secret@") taken out of every address
// written with "://" in it, so that a password given in a configured address
// (API_BASE_URL=http://ann:secret@host) never shows in an error or a log.
std::string without_url_user_info(std::string_view text);

}  // namespace talvero::util
