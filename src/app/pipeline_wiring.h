#pragma once
// The pipeline's view of the running application: its cells, account
// services, clipboard, key sender, screen capture, application catalog and
// pending clipboard restore.

#include "framework/app_handle.h"
#include "pipeline/pipeline_context.h"

namespace talvero::app {

// States the application does not manage are left empty (no clipboard, no
// key sender, no screen capture, no catalog); the restore is then the
// context's own.
pipeline::PipelineContext make_pipeline_context(const framework::AppHandle& app);

}  // namespace talvero::app
