#pragma once
// What happens to one finished recording: recognition, the assistant
// routing, AI cleanup, the dictionary, the summary log, the history item and
// the insertion into the focused application.

#include "managers/recording_services.h"
#include "pipeline/pipeline_context.h"

namespace talvero::pipeline {

// Runs on the processing worker and blocks on every request and on the local
// model. Reports through events, overlay changes and log lines; never throws
// (a fault inside is reported as "Processing failed: <what>").
void process_recording(const PipelineContext& context, const managers::ProcessingJob& job);

}  // namespace talvero::pipeline
