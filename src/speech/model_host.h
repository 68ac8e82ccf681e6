#pragma once
// The address the local model archives are downloaded from. The one place
// that names it.

#include <string_view>

namespace talvero::speech {

// https only, with certificate and host checks on.
inline constexpr std::string_view kModelHostUrl = "https://models.talvero.app";

}  // namespace talvero::speech
