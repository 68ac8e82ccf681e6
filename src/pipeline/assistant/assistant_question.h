#pragma once
// The assistant's two backend questions, a plain one and one about a
// screenshot, and the history entry of an assistant exchange. Neither
// question writes the conversation: the caller appends the turn after a
// success, so a failed question leaves no trace in it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "managers/assistant_conversation.h"
#include "pipeline/pipeline_context.h"
#include "util/result.h"

namespace talvero::pipeline {

// POST "/cloud/assistant" {prompt, messages, webSearchEnabled}. The answer
// trimmed, or the token, HTTP or backend error text, or "Assistant response
// did not include an answer". Blocks the caller.
util::Result<std::string> ask_assistant(const PipelineContext& context, const std::string& prompt,
                                        const managers::Conversation& conversation);

// POST "/cloud/assistant/screenshot" {prompt, imageBase64, mimeType,
// messages}; "Screenshot response did not include an answer" for an answer
// without text. Blocks the caller.
util::Result<std::string> ask_screenshot_question(const PipelineContext& context, const std::string& prompt,
                                                  const managers::ScreenshotContext& screenshot,
                                                  const managers::Conversation& conversation);

// A history item {kind "assistant", question} whose text is `text`, appended
// with its backup when that applies. Reports nothing.
void save_assistant_history_item(const PipelineContext& context, const std::string& text,
                                 const std::string& question, std::size_t sample_count, std::uint32_t sample_rate);

}  // namespace talvero::pipeline
