#pragma once
// The cloud backup of the history: one upload per new entry, and reading the
// whole backup back. Requests are built on the caller's thread; neither the
// token nor a body is ever logged.

#include <string_view>

#include "pipeline/pipeline_context.h"
#include "util/clock.h"
#include "util/json.h"

namespace talvero::pipeline {

inline constexpr std::string_view kCloudHistoryPath = "/cloud/transcription-history";

// The backup form of a history item uploaded at `upload_time`: {clientId,
// text, duration (whole seconds, halves away from zero), mode, kind,
// originalText, question, recordedAt}, missing members as null or their
// defaults.
util::Json cloud_history_item(const util::Json& item, util::WallTime upload_time);

// POST {items: [the item's backup form]} with `token`, sent from a detached
// thread of its own; the outcome is never looked at.
void upload_history_item(const PipelineContext& context, std::string_view token, const util::Json& item);

// The backend's answer as it came; {items: []} while the account is not
// online; {items: [], error} when no token can be had or the request, its
// status (400 to 599) or its JSON fails.
util::Json fetch_cloud_history(const PipelineContext& context);

}  // namespace talvero::pipeline
