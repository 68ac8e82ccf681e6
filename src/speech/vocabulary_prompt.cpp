/*
 * Composes a prompt of up to two sentences from a settings object: an instruction to keep the
 * trigger phrases, and a vocabulary list. The wake phrase and its combinations feed both, while
 * the user's own words feed only the list. Missing or wrongly typed settings count as absent, so
 * they shorten the prompt instead of failing.
 */
#include "speech/vocabulary_prompt.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "util/unicode.h"

namespace talvero::speech {

namespace {

// A trigger phrase of `assistantTriggers`, trimmed; "" when missing or not a text.
std::string trigger_phrase(const util::Json& settings, const char* key) {
  if (!settings.is_object()) return {};
  auto triggers = settings.find("assistantTriggers");
  if (triggers == settings.end() || !triggers->is_object()) return {};
  auto found = triggers->find(key);
  if (found == triggers->end() || !found->is_string()) return {};
  return util::trim_white_space(found->get<std::string>());
}

// Keeps the order of the setting; items that are not texts, or are blank after trimming, are
// skipped.
std::vector<std::string> prompt_words(const util::Json& settings) {
  std::vector<std::string> words;
  if (!settings.is_object()) return words;
  auto found = settings.find("promptWords");
  if (found == settings.end() || !found->is_array()) return words;
  for (const auto& item : *found) {
    if (!item.is_string()) continue;
    std::string word = util::trim_white_space(item.get<std::string>());
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Only A to Z are folded, so accented letters that differ in case count as different.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  // The size test must come first, as std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The first spelling wins: "Ada", "ada", "Bob" gives "Ada", "Bob".
std::vector<std::string> unique_words(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const auto& word : words) {
    bool seen =
        std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return equal_ignoring_ascii_case(k, word); });
    if (!seen) kept.push_back(word);
  }
  return kept;
}

// "A"; "A" and "B"; "A", "B", and "C".
std::string quoted_list(const std::vector<std::string>& phrases) {
  auto quoted = [](const std::string& phrase) { return "\"" + phrase + "\""; };
  if (phrases.size() == 1) return quoted(phrases[0]);
  if (phrases.size() == 2) return quoted(phrases[0]) + " and " + quoted(phrases[1]);
  std::string list;
  for (std::size_t i = 0; i + 1 < phrases.size(); ++i) list += quoted(phrases[i]) + ", ";
  // back() needs at least one phrase; the caller tests for that.
  return list + "and " + quoted(phrases.back());
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const auto& item : items) {
    // Testing the text so far works because the callers pass only non-empty items.
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

}  // namespace

std::optional<std::string> build_vocabulary_prompt(const util::Json& settings) {
  std::vector<std::string> words = prompt_words(settings);
  std::vector<std::string> phrases;
  const std::string wake = trigger_phrase(settings, "wakePhrase");
  // The other three phrases are used only behind the wake phrase, so without one they are not even
  // read.
  if (!wake.empty()) {
    phrases.push_back(wake);
    words.push_back(wake);
    for (const char* key : {"editPhrase", "screenshotPhrase", "openPhrase"}) {
      const std::string phrase = trigger_phrase(settings, key);
      if (phrase.empty()) continue;
      // Wake phrase "hey" with "edit" adds "hey edit" and "hey, edit". With all three commands
      // set, the list holds 1 + 3 * 2 = 7 phrases.
      for (const std::string& pair : {wake + " " + phrase, wake + ", " + phrase}) {
        phrases.push_back(pair);
        words.push_back(pair);
      }
    }
  }

  std::vector<std::string> parts;
  if (!phrases.empty()) {
    parts.push_back("Important: preserve spoken assistant trigger phrases exactly. If the audio begins with " +
                    quoted_list(phrases) +
                    ", include those words at the beginning of the transcript. Do not omit them as filler, a "
                    "wake word, or a command prefix.");
  }
  // The user's words come first in `words`, so their spelling survives when a trigger phrase
  // differs only in ASCII case.
  if (auto unique = unique_words(words); !unique.empty()) parts.push_back("Vocabulary: " + joined(unique, ", ") + ".");
  std::string prompt = joined(parts, " ");
  if (prompt.empty()) return std::nullopt;
  return prompt;
}

}  // namespace talvero::speech
