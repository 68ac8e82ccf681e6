#pragma once
// The history: building a new entry and appending it (which also starts the
// entry's cloud backup).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pipeline/pipeline_context.h"
#include "util/json.h"

namespace talvero::pipeline {

// A new entry for `text`; the id and timestamp come from the application's clock.
util::Json build_history_item(const PipelineContext& context, std::string_view text, std::size_t sample_count,
                              std::uint32_t sample_rate, const util::Json& extra);

// Appends (its texts cut to the bounds of history_bounds.h), saves the store,
// and starts the backup of the appended entry when it applies. Reports nothing.
void save_history_item(const PipelineContext& context, const util::Json& item);

}  // namespace talvero::pipeline
