/*
 * Serves the pages' actions on the assistant's answer card by forwarding each to the pasteboard or
 * the overlay.
 */
#include "commands/assistant_commands.h"

#include "app/pipeline_wiring.h"
#include "overlay/assistant_answer.h"
#include "overlay/close_assistant_card.h"
#include "pipeline/insertion/text_insertion.h"

namespace talvero::commands {

using util::Json;

CommandResult copy_assistant_answer(CommandContext& context) {
  auto written = pipeline::set_pasteboard_text(app::make_pipeline_context(context.app), context.args.text("text"));
  // A clipboard failure is still a successful command; the page has to look at `success` to notice
  // it.
  if (!written) return Json{{"success", false}, {"message", written.error()}};
  return Json{{"success", true}};
}

CommandResult open_assistant_overlay(CommandContext& context) {
  // `transcription` may be absent or null, and both arrive here as an empty optional; `prompt` and
  // `answer` must be texts.
  overlay::show_assistant_answer(context.app, context.args.text("prompt"), context.args.text("answer"),
                                 context.args.optional_text("transcription"), true);
  return Json{{"success", true}};
}

CommandResult close_assistant_overlay(CommandContext& context) {
  overlay::close_assistant_card(context.app);
  return Json{{"success", true}};
}

}  // namespace talvero::commands
