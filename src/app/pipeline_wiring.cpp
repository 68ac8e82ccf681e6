/*
 * Gathers the pipeline's dependencies from the running application's managed states into one
 * context.
 */
#include "app/pipeline_wiring.h"

#include "app/state_lookup.h"
#include "backend/app_account_services.h"

namespace talvero::app {

pipeline::PipelineContext make_pipeline_context(const framework::AppHandle& app) {
  pipeline::PipelineContext context;
  context.app = app;
  // Without a managed state, the store and session stay as the context's own constructor left
  // them.
  if (auto state = get_app_state(app)) {
    context.store = state->store;
    context.session = state->session;
  }
  context.account = backend::make_account_services(app);
  context.clipboard = app.state<platform::Clipboard>();
  context.keys = app.state<platform::KeySender>();
  context.paste_scout = app.state<platform::PasteScout>();
  context.screen_capture = app.state<platform::ScreenCapture>();
  context.applications = app.state<platform::ApplicationCatalog>();
  // Assigned only when found, since a plain assignment would replace the context's own restore
  // with null.
  if (auto restore = app.state<pipeline::PasteRestore>()) context.paste_restore = std::move(restore);
  return context;
}

}  // namespace talvero::app
