// Recognising a screenshot request: which phrase wins, and what is left of
// the command as the question.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pipeline/screenshot/screenshot_request.h"

namespace talvero::pipeline {
namespace {

struct Case {
  std::string command;
  std::string phrase;
  std::optional<ScreenshotRequest> expected;
};

ScreenshotRequest asks(std::string question) { return {std::move(question), true}; }
const ScreenshotRequest kCaptureOnly{"Screenshot captured.", false};

TEST(ScreenshotRequest, PhrasesAndQuestions) {
  const std::string standard = "look at this";
  const Case cases[] = {
      // "and then " is dropped after the phrase; the question keeps its case.
      {"take a screenshot and then tell me what's wrong", standard, asks("tell me what's wrong")},
      {"Read My Screen: Then Explain It", standard, asks("Explain It")},
      {"What's on my screen - and what does it mean?", standard, asks("what does it mean?")},
      {"look at this andromeda galaxy", standard, asks("andromeda galaxy")},
      // Nothing after the phrase (skip characters only): a capture without a question.
      {"look at this", standard, kCaptureOnly},
      {"  what is on my screen?  ", standard, kCaptureOnly},
      {"Look at this!!! ...", standard, kCaptureOnly},
      // The first phrase in list order wins, even when a later one occurs
      // earlier in the command or is longer.
      {"look at this screen, why is it blue", standard, asks("screen, why is it blue")},
      {"screenshot this and explain", standard, asks("explain")},
      {"take screenshot, then look at this part", standard, asks("part")},
      // The built-in list needs the default phrase, compared trimmed and lower-cased.
      {"take screenshot", "  LOOK AT THIS ", kCaptureOnly},
      {"please check my screen, thanks", "check my screen", asks("thanks")},
      {"take a screenshot", "check my screen", std::nullopt},
      {"look at this", "", std::nullopt},
      {"hello world", standard, std::nullopt},
      // Characters whose lower case is longer than they are, before the
      // phrase and in the question.
      {"\xC4\xB0\xC4\xB0 LOOK AT THIS \xC4\xB0stanbul", standard, asks("\xC4\xB0stanbul")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_screenshot_request(c.command, c.phrase), c.expected)
        << "command \"" << c.command << "\" phrase \"" << c.phrase << "\"";
  }
}

}  // namespace
}  // namespace talvero::pipeline
