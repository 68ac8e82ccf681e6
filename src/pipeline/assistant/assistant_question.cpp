/*
 * Builds the JSON body of an assistant question, sends it and reduces the reply to either answer
 * text or an error text. Both questions go through the same two helpers, post and read_answer, so
 * they differ only in path, body fields and the wording for a reply without an answer. The history
 * entry is a separate step that the calling flow takes once it has an answer.
 */
#include "pipeline/assistant/assistant_question.h"

#include <string_view>

#include "backend/cloud_json_request.h"
#include "pipeline/history/history_items.h"
#include "store/setting_values.h"

namespace talvero::pipeline {

using util::Json;

namespace {

util::Result<std::string> read_answer(const util::Result<Json>& answer, std::string_view missing) {
  // A failed request keeps its own error text; `missing` is used only when the request succeeded
  // but its reply held no usable "answer".
  if (!answer) return util::fail(answer.error());
  if (auto text = backend::answered_text(answer.value(), "answer")) return *text;
  return util::fail(std::string(missing));
}

bool web_search_enabled(const PipelineContext& context) {
  // The settings are read anew for each plain question, so a change takes effect with the next
  // one.
  const Json settings = store::read_setting_values(*context.store).json();
  auto found = settings.find("assistantWebSearchEnabled");
  // The type is tested before the value is taken: a missing entry, or a text such as "true",
  // counts as off.
  return found != settings.end() && found->is_boolean() && found->get<bool>();
}

util::Result<Json> post(const PipelineContext& context, std::string_view path, const Json& body) {
  return backend::post_cloud_json(context.account, *context.store, *context.session, path, body);
}

}  // namespace

util::Result<std::string> ask_assistant(const PipelineContext& context, const std::string& prompt,
                                        const managers::Conversation& conversation) {
  // The conversation as it was before this question; the question is not in it.
  Json messages = managers::conversation_messages(conversation);
  Json body = {{"prompt", prompt}, {"messages", std::move(messages)}, {"webSearchEnabled", web_search_enabled(context)}};
  return read_answer(post(context, "/cloud/assistant", body), "Assistant response did not include an answer");
}

util::Result<std::string> ask_screenshot_question(const PipelineContext& context, const std::string& prompt,
                                                  const managers::ScreenshotContext& screenshot,
                                                  const managers::Conversation& conversation) {
  Json messages = managers::conversation_messages(conversation);
  // The web search setting is not part of this body; only the plain question sends it.
  Json body = {{"prompt", prompt},
               {"imageBase64", screenshot.image_base64},
               {"mimeType", screenshot.mime_type},
               {"messages", std::move(messages)}};
  return read_answer(post(context, "/cloud/assistant/screenshot", body),
                     "Screenshot response did not include an answer");
}

void save_assistant_history_item(const PipelineContext& context, const std::string& text,
                                 const std::string& question, std::size_t sample_count, std::uint32_t sample_rate) {
  const Json item = build_history_item(context, text, sample_count, sample_rate,
                                       Json{{"kind", "assistant"}, {"question", question}});
  save_history_item(context, item);
}

}  // namespace talvero::pipeline
