#pragma once
// Spacing clean-up of a joined Parakeet transcript.

#include <string>
#include <string_view>

namespace talvero::speech {

// Replaces, left to right, each match of
//   \A\s | \s(?!\w) | (\s)(?=\w)
// (white space and word characters in the Unicode sense, combining marks and
// joiners included): a white-space character at the very start or one not
// followed by a word character is removed; one followed by a word character
// becomes a single space. So the leading marker space goes, runs of spaces
// keep one, and spaces before punctuation or at the end disappear.
std::string clean_token_spacing(std::string_view text);

}  // namespace talvero::speech
