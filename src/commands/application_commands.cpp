/*
 * Trims the requested name, opens the matching application through the pipeline and reports which
 * name matched.
 */
#include "commands/application_commands.h"

#include "app/pipeline_wiring.h"
#include "pipeline/applications/open_application.h"
#include "util/unicode.h"

namespace talvero::commands {

CommandResult open_application(CommandContext& context) {
  const std::string name = util::trim_white_space(context.args.text("appName"));
  // Tested after trimming, so a name of nothing but white space is refused here and starts no
  // search.
  if (name.empty()) return util::fail(std::string(pipeline::kNoApplicationNameText));
  auto opened = pipeline::open_application_by_name(app::make_pipeline_context(context.app), name);
  if (!opened) return util::fail(opened.error());
  return util::Json{{"success", true}, {"matchedName", opened.value()}};
}

}  // namespace talvero::commands
