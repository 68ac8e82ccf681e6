/*
 * Both text commands build a pipeline context from the call's app handle, pass it the `text`
 * argument and return the insertion pipeline's result unchanged.
 */
#include "commands/copy_text_commands.h"

#include "app/pipeline_wiring.h"
#include "pipeline/insertion/text_insertion.h"

namespace talvero::commands {

CommandResult copy_text(CommandContext& context) {
  return pipeline::copy_text_to_clipboard(app::make_pipeline_context(context.app), context.args.text("text"));
}

CommandResult copy_and_paste_text(CommandContext& context) {
  return pipeline::insert_text_with_fallback(app::make_pipeline_context(context.app), context.args.text("text"));
}

}  // namespace talvero::commands
