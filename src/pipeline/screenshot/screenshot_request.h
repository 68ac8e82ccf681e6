#pragma once
// Recognising a screenshot request in an assistant command: which phrase
// asks for the screen, and the question said after it.

#include <optional>
#include <string>

namespace talvero::pipeline {

// "Screenshot captured.": the question (and the answer) when nothing
// followed the phrase.
inline constexpr std::string_view kScreenshotCapturedText = "Screenshot captured.";

// What a screenshot command asks. `explicit_question` is false when nothing
// followed the phrase; `question` is then "Screenshot captured.".
struct ScreenshotRequest {
  std::string question;
  bool explicit_question = false;

  bool operator==(const ScreenshotRequest&) const = default;
};

// The screenshot request in `command`, or none. With the configured phrase
// "look at this" (the default) twelve built-in phrases are recognised, else
// only the configured one; the first phrase in list order found anywhere in
// the command wins, and the rest of the command after it is the question.
std::optional<ScreenshotRequest> match_screenshot_request(const std::string& command,
                                                          const std::string& screenshot_phrase);

}  // namespace talvero::pipeline
