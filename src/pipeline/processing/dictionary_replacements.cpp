/*
 * Rewrites a text by the user's dictionary in one full pass per entry. Each pass searches a
 * lower-cased copy but cuts from the text itself, so the parts around a replacement keep their
 * case.
 */
#include "pipeline/processing/dictionary_replacements.h"

#include <algorithm>

#include "util/lowered_text.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

bool is_word_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

std::size_t stored_from_length(const Json& entry) {
  if (!entry.is_object()) return 0;
  auto from = entry.find("from");
  return from != entry.end() && from->is_string() ? from->get_ref<const std::string&>().size() : 0;
}

std::string trimmed_member(const Json& entry, const char* key) {
  if (!entry.is_object()) return {};
  auto value = entry.find(key);
  return value != entry.end() && value->is_string() ? util::trim_white_space(value->get_ref<const std::string&>())
                                                    : std::string();
}

// One pass of one entry over `text`; `from` and `to` are trimmed and not empty.
std::string replace_entry(std::string_view text, const std::string& from, const std::string& to) {
  // Lower-casing can change byte lengths, so an offset in `haystack` is not valid in `text`.
  // `source_span` translates between them, and `copied` and `search` must not be mixed.
  const util::LoweredText lowered(text);
  const std::string needle = util::LoweredText(from).text();
  const std::string& haystack = lowered.text();
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // in `text`
  std::size_t search = 0;  // in `haystack`
  while (search <= haystack.size()) {
    const std::size_t found = haystack.find(needle, search);
    if (found == std::string::npos) break;
    auto span = lowered.source_span(found, found + needle.size());
    if (!span) {
      // The occurrence starts or ends inside one character's lower-case form.
      search = found + 1;
      continue;
    }
    // With "cat" to "dog", "Cat concat" becomes "dog concat": the match at 0 to 3 is a whole word,
    // while the one at 7 follows the "n" and is copied unchanged.
    if (is_word_boundary(text, span->begin) && is_word_boundary(text, span->end)) {
      out.append(text.substr(copied, span->begin - copied));
      out.append(to);
    } else {
      out.append(text.substr(copied, span->end - copied));
    }
    copied = span->end;
    // Moves forward each time because the needle is not empty; an empty one would be found at the
    // same place forever.
    search = found + needle.size();
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

void sort_dictionary_entries(std::vector<Json>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
    return stored_from_length(a) > stored_from_length(b);
  });
}

bool is_word_boundary(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos >= text.size()) return true;
  return !(is_word_byte(text[pos - 1]) && is_word_byte(text[pos]));
}

std::string apply_dictionary(std::string_view text, const Json& settings) {
  if (!settings.is_object()) return std::string(text);
  auto dictionary = settings.find("dictionary");
  if (dictionary == settings.end() || !dictionary->is_array()) return std::string(text);
  std::vector<Json> entries(dictionary->begin(), dictionary->end());
  // Longer phrases go first so that shorter ones cannot break them up. With "york" to "York City"
  // and "new york" to "NYC", "new york" becomes "NYC"; the reverse order would give "NYC City".
  sort_dictionary_entries(entries);

  std::string current(text);
  for (const Json& entry : entries) {
    const std::string from = trimmed_member(entry, "from");
    const std::string to = trimmed_member(entry, "to");
    // An empty `to` does not delete the word; the entry is passed over.
    if (from.empty() || to.empty()) continue;
    current = replace_entry(current, from, to);
  }
  return current;
}

}  // namespace talvero::pipeline
