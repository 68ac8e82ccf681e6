#include "speech/token_spacing.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace talvero::speech {

namespace {

// ICU's \s is narrower than the White_Space property, so the property is
// spelled out. The word test is a look-ahead at Unicode \w rather than \b:
// ICU's \b never falls before a combining mark or a joiner (it skips
// Grapheme_Extend and format characters), though both are word characters.
const icu::RegexPattern& spacing_pattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(
            R"(\A\p{White_Space}|\p{White_Space}(?!\w)|(\p{White_Space})(?=\w))"),
        0, parse_error, status));
    if (U_FAILURE(status) || !compiled) throw std::logic_error("spacing pattern does not compile");
    return compiled;
  }();
  return *pattern;
}

}  // namespace

std::string clean_token_spacing(std::string_view text) {
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(spacing_pattern().matcher(input, status));
  if (U_FAILURE(status) || !matcher) throw std::runtime_error("spacing matcher cannot be created");

  icu::UnicodeString output;
  int32_t copied = 0;
  while (matcher->find(status) && U_SUCCESS(status)) {
    int32_t start = matcher->start(status);
    int32_t end = matcher->end(status);
    output.append(input, copied, start - copied);
    if (matcher->start(1, status) >= 0) output.append(u' ');
    copied = end;
  }
  if (U_FAILURE(status)) throw std::runtime_error("spacing clean-up failed");
  output.append(input, copied, input.length() - copied);

  std::string result;
  output.toUTF8String(result);
  return result;
}

}  // namespace talvero::speech
