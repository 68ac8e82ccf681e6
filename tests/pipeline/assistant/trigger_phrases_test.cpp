#include "pipeline/assistant/trigger_phrases.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pipeline/assistant/language_names.h"

namespace talvero::pipeline {
namespace {

using util::Json;

struct PhraseCase {
  std::string text;
  std::string phrase;
  std::optional<std::string> expected;
};

template <class Match>
void expect_table(const std::vector<PhraseCase>& cases, Match match) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " | " + c.phrase);
    EXPECT_EQ(match(c.text, c.phrase), c.expected);
  }
}

TEST(TriggerPhrases, WakePhrase) {
  const std::vector<PhraseCase> cases = {
      {"hey orvel, what time is it?", "Hey Orvel", "what time is it?"},
      {"Hi Orvel open Safari.", "Hey Orvel", "open Safari."},
      {"Hay Orvel: hello", "  hey ORVEL ", "hello"},
      {"Hey Orbel - hello", "Hey Orvel", "hello"},
      {"Hey Orvel", "Hey Orvel", ""},
      {"Hey Orvel?!", "Hey Orvel", ""},
      {"  Hey Orvel  ", "Hey Orvel", ""},
      {"Hey Orvelous plan", "Hey Orvel", std::nullopt},
      {"Hey Orvel2 go", "Hey Orvel", std::nullopt},
      {"Hey Orvel\u00E9 go", "Hey Orvel", std::nullopt},  // a letter above U+007F is a word character
      {"Hey Orvel\u00B2 go", "Hey Orvel", std::nullopt},  // so is a number (superscript two)
      {"hello world", "Hey Orvel", std::nullopt},
      {"Well, hey Orvel", "Hey Orvel", std::nullopt},
      // Leading ASCII quotes are skipped; a closing quote is a boundary that stays in the command.
      {"\"'\"Hey Orvel\" hi", "Hey Orvel", "\" hi"},
      {"\u201CHey Orvel hi", "Hey Orvel", std::nullopt},
      // The four spellings belong to the default phrase only.
      {"computer, open mail", "Computer", "open mail"},
      {"hey orvel open mail", "Computer", std::nullopt},
      {"hi orvel go", "Hey Orvel ", "go"},
      // A capital I with dot lowers to two characters: the command still starts after it.
      {"\u0130 hey there", "i\u0307 hey", "there"},
      {"\u0130 hey there", "i", std::nullopt},  // the phrase covers only part of that character
  };
  expect_table(cases, match_wake_phrase);
}

TEST(TriggerPhrases, OpenCommand) {
  const std::vector<PhraseCase> cases = {
      {"open Safari.", "open", "Safari"},
      {"Open, Visual Studio Code!?", "open", "Visual Studio Code"},
      {"open ...Notes...", "open", "Notes"},
      {"open .!?", "open", std::nullopt},  // no name left: not an open command
      {"open", "open", std::nullopt},
      {"opener of doors", "open", std::nullopt},
      {"launch Files", "Launch ", "Files"},
      {"open Files", "", std::nullopt},
      {"what is open", "open", std::nullopt},
  };
  expect_table(cases, match_open_command);
}

TEST(TriggerPhrases, EditPhrase) {
  const std::vector<PhraseCase> cases = {
      {"edit this, make it shorter", "edit this", "make it shorter"},
      {"  Edit This  Make It Formal ", "edit this", "Make It Formal"},
      {"edit this", "edit this", ""},
      {"Edit this!", "edit this", ""},
      {"editing is fun", "edit", std::nullopt},
      {"edit thisx", "edit this", std::nullopt},
      {"please edit this", "edit this", std::nullopt},
      {"edit this", "   ", std::nullopt},
  };
  expect_table(cases, strip_trigger_phrase);
}

TEST(TriggerPhrases, LanguageNames) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {"de", "German"},
      {"af", "Afrikaans"},
      {"cy", "Welsh"},
      {"no", "Norwegian"},
      {"en", "English"},
      {"auto", "the detected transcription language"},
      {"pt-BR", "the transcription language (pt-BR)"},
      {"DE", "the transcription language (DE)"},
      {"", "the transcription language ()"},
      {Json(), "English"},
      {Json(3), "English"},
  };
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(code.dump());
    EXPECT_EQ(language_display_name(code), name);
  }
  // Every code of the table has a name of its own.
  const char* codes[] = {"af", "ar", "hy", "az", "be", "bs", "bg", "ca", "zh", "hr", "cs", "da", "nl", "en", "et",
                         "fi", "fr", "gl", "de", "el", "he", "hi", "hu", "is", "id", "ga", "it", "ja", "kn", "kk",
                         "ko", "lv", "lt", "mk", "ms", "mt", "mr", "mi", "ne", "no", "fa", "pl", "pt", "ro", "ru",
                         "sr", "sk", "sl", "es", "sw", "sv", "tl", "ta", "th", "tr", "uk", "ur", "vi", "cy"};
  std::set<std::string> names;
  for (const char* code : codes) {
    const std::string name = language_display_name(Json(code));
    EXPECT_EQ(name.find("transcription language"), std::string::npos) << code;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 59u);
}

}  // namespace
}  // namespace talvero::pipeline
