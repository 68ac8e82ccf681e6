#pragma once
// The values of the `sttEngine` setting: which local model transcribes.

#include <string_view>

namespace talvero::store {

inline constexpr std::string_view kParakeetEngine = "parakeet";  // the default
inline constexpr std::string_view kCanaryEngine = "canary";

}  // namespace talvero::store
