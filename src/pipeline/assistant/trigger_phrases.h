#pragma once
// Recognising the assistant's spoken phrases at the start of a text: the
// wake phrase, the open phrase and the edit phrase. A phrase matches when the
// lower-cased text begins with it and no word character follows; what comes
// after it is taken from the original text, so a character whose lower-case
// form is longer never shifts the rest.

#include <optional>
#include <string>
#include <string_view>

namespace talvero::pipeline {

// ASCII letters and digits, and above U+007F the Unicode alphabetic or
// numeric characters.
bool is_trigger_word_char(char32_t code_point);

// `text` with its leading white space and ! , - . : ? removed, then trimmed.
std::string skip_command_separators(std::string_view text);

// The rest of `text` (not lower-cased, separators skipped, trimmed) when its
// lower-cased form begins with `lowered_phrase` at a word boundary; none
// otherwise (and for an empty phrase).
std::optional<std::string> rest_after_phrase(std::string_view text, std::string_view lowered_phrase);

// The command after the wake phrase (possibly empty), or none when the
// trimmed transcript, less leading ' and ", does not begin with it. The
// default phrase "Hey Orvel" is also heard as "Hi Orvel", "Hay Orvel" and
// "Hey Orbel".
std::optional<std::string> match_wake_phrase(std::string_view transcript, std::string_view wake_phrase);

// The application named after the open phrase (trailing and leading ! . ?
// removed), or none when the command is not an open command or names nothing.
std::optional<std::string> match_open_command(std::string_view command, std::string_view open_phrase);

// The instructions after the edit phrase (possibly empty), or none.
std::optional<std::string> strip_trigger_phrase(std::string_view text, std::string_view phrase);

}  // namespace talvero::pipeline
