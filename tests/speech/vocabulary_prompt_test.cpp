// The vocabulary prompt is sent to the recognition service word for word, so
// whole texts are compared.

#include "speech/vocabulary_prompt.h"

#include <gtest/gtest.h>

namespace talvero::speech {
namespace {

using util::Json;

// The quoted phrases stand between these two constants. `kTriggerEnd` ends without a space, so a
// vocabulary part that follows it has to bring its own.
const std::string kTriggerStart =
    "Important: preserve spoken assistant trigger phrases exactly. If the audio begins with ";
const std::string kTriggerEnd =
    ", include those words at the beginning of the transcript. Do not omit them as filler, a wake word, or a command "
    "prefix.";

// All four keys are written every time; a phrase left out is an empty text, which adds nothing to
// the prompt.
Json triggers(const std::string& wake, const std::string& edit = "", const std::string& screenshot = "",
              const std::string& open = "") {
  return Json{{"wakePhrase", wake}, {"editPhrase", edit}, {"screenshotPhrase", screenshot}, {"openPhrase", open}};
}

// The wake phrase counts once, and each of the three other phrases gives two forms, one with a
// space and one with a comma after the wake phrase: 1 + 3 * 2 = 7. The comma belongs to the
// phrase, so in the vocabulary list "Hey Orvel, edit this" is one entry although commas also
// separate the entries.
TEST(VocabularyPrompt, DefaultTriggersGiveSevenPhrases) {
  Json settings{{"promptWords", Json::array()},
                {"assistantTriggers", triggers("Hey Orvel", "edit this", "look at this", "open")}};
  EXPECT_EQ(build_vocabulary_prompt(settings),
            kTriggerStart +
                "\"Hey Orvel\", \"Hey Orvel edit this\", \"Hey Orvel, edit this\", \"Hey Orvel look at this\", "
                "\"Hey Orvel, look at this\", \"Hey Orvel open\", and \"Hey Orvel, open\"" +
                kTriggerEnd +
                " Vocabulary: Hey Orvel, Hey Orvel edit this, Hey Orvel, edit this, Hey Orvel look at this, Hey "
                "Orvel, look at this, Hey Orvel open, Hey Orvel, open.");
}

TEST(VocabularyPrompt, Cases) {
  struct Case {
    const char* what;
    Json settings;
    std::optional<std::string> expected;
  };
  // `std::nullopt` means no prompt at all, not an empty text. Prompt words come before the trigger
  // phrases in the vocabulary, and the first spelling wins: "hi bot" stays and the later "Hi Bot"
  // is dropped there, while the trigger sentence still quotes "Hi Bot". With "x" as both edit and
  // screenshot phrase, the sentence lists 1 + 2 + 2 = 5 phrases and the vocabulary only the 3
  // different ones.
  const Case cases[] = {
      {"nothing at all", Json::object(), std::nullopt},
      {"blank wake phrase ignores the other phrases",
       Json{{"promptWords", Json::array()}, {"assistantTriggers", triggers("  ", "edit")}}, std::nullopt},
      {"prompt words only: trimmed, ASCII-case duplicates, blanks and non-texts dropped",
       Json{{"promptWords", Json::array({"Kubernetes", "  kubernetes ", "", 7, "Zoë"})}},
       "Vocabulary: Kubernetes, Zoë."},
      {"accented capitals are compared exactly", Json{{"promptWords", Json::array({"Émile", "émile"})}},
       "Vocabulary: Émile, émile."},
      {"wake phrase alone", Json{{"assistantTriggers", triggers(" Hi Bot ")}},
       kTriggerStart + "\"Hi Bot\"" + kTriggerEnd + " Vocabulary: Hi Bot."},
      {"serial comma; a prompt word equal to the wake phrase keeps its form",
       Json{{"promptWords", Json::array({"hi bot"})}, {"assistantTriggers", triggers("Hi Bot", "", "", "go")}},
       kTriggerStart + "\"Hi Bot\", \"Hi Bot go\", and \"Hi Bot, go\"" + kTriggerEnd +
           " Vocabulary: hi bot, Hi Bot go, Hi Bot, go."},
      {"repeated phrases stay in the trigger sentence only", Json{{"assistantTriggers", triggers("Hi", "x", "x")}},
       kTriggerStart + "\"Hi\", \"Hi x\", \"Hi, x\", \"Hi x\", and \"Hi, x\"" + kTriggerEnd +
           " Vocabulary: Hi, Hi x, Hi, x."},
  };
  for (const auto& c : cases) EXPECT_EQ(build_vocabulary_prompt(c.settings), c.expected) << c.what;
}

}  // namespace
}  // namespace talvero::speech
