#pragma once
// Bringing back the backed-up history entries that the local history lacks.

#include "pipeline/pipeline_context.h"
#include "util/json.h"

namespace talvero::pipeline {

// Merges the backup into the local history and saves the store: {restored:
// the number of backups taken}. When the backup cannot be read (its answer
// carries an `error`, or has no `items` array) nothing changes and the answer
// is {restored: 0, error: that error or null}.
util::Json restore_history_from_cloud(const PipelineContext& context);

}  // namespace talvero::pipeline
