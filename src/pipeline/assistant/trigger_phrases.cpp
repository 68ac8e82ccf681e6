/*
 * Finds a phrase at the start of an utterance in a lower-cased copy and cuts the remainder out of
 * the original text. The matchers for the wake, open and edit phrases prepare their inputs and
 * then rely on rest_after_phrase for the prefix test, the word boundary and the way back to
 * original positions. None means no match and an empty text means the phrase stood alone; only
 * match_open_command turns the second into the first.
 */
#include "pipeline/assistant/trigger_phrases.h"

#include <unicode/uchar.h>

#include <array>

#include "util/lowered_text.h"
#include "util/unicode.h"

namespace talvero::pipeline {

namespace {

// The first entry is the one match_wake_phrase compares with the configured phrase, so it must
// stay the default. All are lower-case because they are matched against lower-cased text.
constexpr std::array<std::string_view, 4> kDefaultWakeSpellings = {"hey orvel", "hi orvel", "hay orvel",
                                                                   "hey orbel"};

bool is_separator(char32_t code_point) {
  switch (code_point) {
    case U'!':
    case U',':
    case U'-':
    case U'.':
    case U':':
    case U'?':
      return true;
    default:
      return util::is_white_space(code_point);
  }
}

std::string lowered_trimmed(std::string_view text) { return util::to_lower_full(util::trim_white_space(text)); }

// `text` without leading characters for which `drop` holds.
template <class Drop>
std::string_view drop_leading(std::string_view text, Drop drop) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const util::Utf8Char c = util::decode_utf8_char(text, pos);
    // Stops at the first invalid byte sequence as well, so malformed text is kept and not skipped.
    // Moving on by whole characters keeps the cut off the middle of one.
    if (!c.valid || !drop(c.code_point)) break;
    pos += c.length;
  }
  return text.substr(pos);
}

// Narrower than is_separator: a comma, colon or hyphen at the end of a name stays.
bool is_open_name_punctuation(char ch) { return ch == '!' || ch == '.' || ch == '?'; }

}  // namespace

bool is_trigger_word_char(char32_t code_point) {
  if (code_point < 0x80) {
    return (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z') ||
           (code_point >= U'0' && code_point <= U'9');
  }
  const auto c = static_cast<UChar32>(code_point);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  // Catches number characters that are not alphabetic, such as a superscript two.
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string skip_command_separators(std::string_view text) {
  // Separators go only from the front; at the end just white space does, so ", make it short."
  // becomes "make it short.".
  return util::trim_white_space(drop_leading(text, is_separator));
}

std::optional<std::string> rest_after_phrase(std::string_view text, std::string_view lowered_phrase) {
  // An empty phrase is a prefix of every text and would otherwise match them all.
  if (lowered_phrase.empty()) return std::nullopt;
  const util::LoweredText lowered(text);
  const std::string& l = lowered.text();
  // A text shorter than the phrase compares as unequal, so it needs no length check of its own.
  if (l.compare(0, lowered_phrase.size(), lowered_phrase) != 0) return std::nullopt;
  if (l.size() > lowered_phrase.size()) {
    // The boundary test lets "edit this" match "edit this: shorter" but not "edit thistle", where
    // a "t" follows.
    const util::Utf8Char next = util::decode_utf8_char(l, lowered_phrase.size());
    if (next.valid && is_trigger_word_char(next.code_point)) return std::nullopt;
  }
  // A phrase that ends inside one character's lower-case form covers only
  // part of that character: no match.
  auto span = lowered.source_span(0, lowered_phrase.size());
  if (!span) return std::nullopt;
  // The end of the span is a position in `text`, not in the lower-cased copy, whose byte offsets
  // may differ.
  return skip_command_separators(text.substr(span->end));
}

std::optional<std::string> match_wake_phrase(std::string_view transcript, std::string_view wake_phrase) {
  const std::string trimmed = util::trim_white_space(transcript);
  // This is a view into `trimmed`, which must outlive it.
  const std::string_view s = drop_leading(trimmed, [](char32_t c) { return c == U'\'' || c == U'"'; });
  const std::string phrase = lowered_trimmed(wake_phrase);
  // The other spellings are tried only for the default phrase; a phrase the user configured has to
  // be matched as it is, apart from case.
  if (phrase == kDefaultWakeSpellings[0]) {
    for (std::string_view candidate : kDefaultWakeSpellings) {
      if (auto command = rest_after_phrase(s, candidate)) return command;
    }
    return std::nullopt;
  }
  return rest_after_phrase(s, phrase);
}

std::optional<std::string> match_open_command(std::string_view command, std::string_view open_phrase) {
  auto rest = rest_after_phrase(util::trim_white_space(command), lowered_trimmed(open_phrase));
  if (!rest) return std::nullopt;
  // Views the text held by `rest`. Only the ends are stripped: "open Notes." gives "Notes", while
  // a dot inside a name stays.
  std::string_view name = *rest;
  while (!name.empty() && is_open_name_punctuation(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_open_name_punctuation(name.back())) name.remove_suffix(1);
  std::string trimmed = util::trim_white_space(name);
  // The open phrase alone names nothing and is reported as no match, so the routing goes on to its
  // other flows.
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> strip_trigger_phrase(std::string_view text, std::string_view phrase) {
  return rest_after_phrase(util::trim_white_space(text), lowered_trimmed(phrase));
}

}  // namespace talvero::pipeline
