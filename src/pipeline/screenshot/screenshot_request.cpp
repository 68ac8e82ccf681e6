#include "pipeline/screenshot/screenshot_request.h"

#include <array>
#include <string_view>
#include <vector>

#include "util/lowered_text.h"
#include "util/unicode.h"

namespace talvero::pipeline {

namespace {

constexpr std::string_view kDefaultPhrase = "look at this";

// Recognised when the configured phrase is the default; order matters, the
// first one found wins.
constexpr std::array<std::string_view, 12> kBuiltInPhrases = {
    "look at this",   "look at my screen", "look at the screen", "look at this screen",
    "take a screenshot", "take screenshot", "screenshot this",  "screenshot",
    "read my screen", "read the screen",   "what's on my screen", "what is on my screen",
};

// Joining words between the phrase and the question, longest first.
constexpr std::array<std::string_view, 3> kJoiningWords = {"and then ", "then ", "and "};

bool is_skipped(const util::Utf8Char& c) {
  if (!c.valid) return false;
  switch (c.code_point) {
    case '!': case ',': case '-': case '.': case ':': case '?':
      return true;
    default:
      return util::is_white_space(c.code_point);
  }
}

std::string_view skip_leading_punctuation(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const util::Utf8Char c = util::decode_utf8_char(text, pos);
    if (!is_skipped(c)) break;
    pos += c.length;
  }
  return text.substr(pos);
}

// The text after the first occurrence of `needle` in `lowered`, in the
// original's letter case; none when it does not occur. An occurrence that
// covers only part of a character's lower-case form is no occurrence.
std::optional<std::string_view> text_after(std::string_view original, const util::LoweredText& lowered,
                                           std::string_view needle) {
  for (std::size_t at = lowered.text().find(needle); at != std::string::npos;
       at = lowered.text().find(needle, at + 1)) {
    if (auto span = lowered.source_span(at, at + needle.size())) return original.substr(span->end);
  }
  return std::nullopt;
}

std::string question_from_rest(std::string_view rest) {
  std::string question = util::trim_white_space(skip_leading_punctuation(rest));
  for (std::string_view words : kJoiningWords) {
    if (util::ascii_lower(std::string_view(question).substr(0, words.size())) == words) {
      question = util::trim_white_space(std::string_view(question).substr(words.size()));
      break;
    }
  }
  return question;
}

}  // namespace

std::optional<ScreenshotRequest> match_screenshot_request(const std::string& command,
                                                          const std::string& screenshot_phrase) {
  const std::string trimmed = util::trim_white_space(command);
  const util::LoweredText lowered(trimmed);
  const std::string phrase = util::to_lower_full(util::trim_white_space(screenshot_phrase));

  std::vector<std::string_view> candidates(1, phrase);
  if (phrase == kDefaultPhrase) candidates.assign(kBuiltInPhrases.begin(), kBuiltInPhrases.end());

  for (std::string_view candidate : candidates) {
    if (candidate.empty()) continue;
    auto rest = text_after(trimmed, lowered, candidate);
    if (!rest) continue;
    std::string question = question_from_rest(*rest);
    if (question.empty()) return ScreenshotRequest{std::string(kScreenshotCapturedText), false};
    return ScreenshotRequest{std::move(question), true};
  }
  return std::nullopt;
}

}  // namespace talvero::pipeline
