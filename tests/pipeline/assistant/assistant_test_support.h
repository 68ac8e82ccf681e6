#pragma once
// Helpers shared by the assistant's pipeline tests: a harness whose context
// records the flows' waits instead of sleeping, the job's conversation and
// screenshot cells, and short forms of the events the flows send.

#include <chrono>
#include <string>
#include <vector>

#include "managers/assistant_conversation.h"
#include "pipeline/pipeline_fixture.h"
#include "platform/fake/fake_application_catalog.h"
#include "platform/fake/fake_screen_capture.h"

namespace talvero::pipeline::testing {

class AssistantHarness : public PipelineHarness {
 public:
  // The pipeline's view with the waits recorded, never slept.
  PipelineContext context() {
    PipelineContext made = PipelineHarness::context();
    made.sleep = [this](std::chrono::milliseconds pause) { sleeps.push_back(pause); };
    made.applications = applications;
    made.screen_capture = screen_capture;
    return made;
  }

  // `seconds` of speech-like audio at 16 kHz.
  static std::size_t samples_for(double seconds) { return static_cast<std::size_t>(seconds * 16000); }

  std::vector<std::string> request_lines() {
    std::vector<std::string> lines;
    for (const auto& r : backend.requests()) lines.push_back(r.method + " " + r.path);
    return lines;
  }
  util::Json last_body(const std::string& path) {
    auto sent = backend.requests_to("POST", path);
    if (sent.empty()) return util::Json();
    return util::parse_json(sent.back().body).value_or(util::Json());
  }

  managers::Conversation conversation = std::make_shared<util::Cell<std::vector<managers::ConversationMessage>>>();
  managers::ScreenshotCell screenshot = std::make_shared<util::Cell<std::optional<managers::ScreenshotContext>>>();
  std::shared_ptr<platform::fake::FakeApplicationCatalog> applications =
      std::make_shared<platform::fake::FakeApplicationCatalog>();
  // Fails with "No display was available for screenshot capture." until given an image.
  std::shared_ptr<platform::fake::FakeScreenCapture> screen_capture =
      std::make_shared<platform::fake::FakeScreenCapture>();
  std::vector<std::chrono::milliseconds> sleeps;  // written by the worker, which is the test thread
};

inline std::string event_line(const std::string& name, const util::Json& payload) {
  return name + " " + util::to_json_text(payload);
}
inline std::string started(const std::string& prompt) {
  return event_line("assistant-answer-started", util::Json{{"prompt", prompt}});
}
inline std::string completed_answer(const std::string& prompt, const std::string& answer) {
  return event_line("assistant-answer-completed", util::Json{{"answer", answer}, {"prompt", prompt}});
}
inline std::string answer_error(const std::string& text) { return event_line("assistant-answer-error", util::Json(text)); }
inline std::string card(const std::string& prompt, const std::string& answer, const util::Json& transcription) {
  return event_line("assistant-answer", util::Json{{"answer", answer},
                                                   {"prompt", prompt},
                                                   {"resetHistory", false},
                                                   {"transcription", transcription}});
}
inline const std::string kShowProcessing = "show-overlay \"processing\"";
inline const std::string kHideOverlay = "hide-overlay null";
inline const std::string kFooterEmpty = "assistant-footer-state null";
inline const std::string kFooterProcessing = "assistant-footer-state \"processing\"";
// The card the harness's follow-up mode starts from.
inline const std::string kEarlierCard = card("q", "a", util::Json());


}  // namespace talvero::pipeline::testing
