#include "pipeline/screenshot_question.h"

namespace talvero::pipeline {

void answer_screenshot_question(const PipelineContext& /*context*/, const ScreenshotRequest& /*request*/,
                                const std::string& /*transcript*/, const ConversationCell& /*conversation*/,
                                const ScreenshotCell& /*screenshot*/, std::size_t /*sample_count*/,
                                std::uint32_t /*sample_rate*/) {}

void answer_screenshot_follow_up(const PipelineContext& /*context*/, const std::string& /*command*/,
                                 const std::string& /*transcript*/, const ConversationCell& /*conversation*/,
                                 const ScreenshotCell& /*screenshot*/, std::size_t /*sample_count*/,
                                 std::uint32_t /*sample_rate*/) {}

void report_screenshot_cleared(const PipelineContext& /*context*/, const std::string& /*command*/,
                               const ConversationCell& /*conversation*/, std::size_t /*sample_count*/,
                               std::uint32_t /*sample_rate*/) {}

}  // namespace talvero::pipeline
