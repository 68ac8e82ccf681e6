#pragma once
// Spacing clean-up of a joined Parakeet transcript.

#include <string>
#include <string_view>

namespace talvero::speech {

// Replaces, left to right, each match of
//   \A\s | \s\B | (\s)\b
// (white space and word boundaries in the Unicode sense): a white-space
// character at the very start or one not followed by a word boundary is
// removed; one followed by a word boundary becomes a single space. So the
// leading marker space goes, runs of spaces keep one, and spaces before
// punctuation or at the end disappear.
std::string clean_token_spacing(std::string_view text);

}  // namespace talvero::speech
