#pragma once
// The history: building a new entry and appending it (which also starts the
// entry's cloud backup).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pipeline/pipeline_context.h"
#include "util/file_io.h"
#include "util/json.h"

namespace talvero::pipeline {

// A new entry for `text`; the id and timestamp come from the application's clock.
util::Json build_history_item(const PipelineContext& context, std::string_view text, std::size_t sample_count,
                              std::uint32_t sample_rate, const util::Json& extra);

// Appends (its texts cut to the bounds of history_bounds.h), writes the store
// file, and starts the backup of the appended entry when it applies. Reports
// nothing. The file is in place at once and durable once the answer is synced
// or dropped, so a caller may make the user wait for the disk after its urgent
// work instead of before it.
std::optional<util::PendingSync> save_history_item(const PipelineContext& context, const util::Json& item);

}  // namespace talvero::pipeline
