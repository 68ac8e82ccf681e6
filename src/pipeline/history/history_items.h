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

// Appends the entry to the history in memory, its texts cut to the bounds of
// history_bounds.h; answers the entry as appended.
util::Json append_history_item(const PipelineContext& context, const util::Json& item);

// Writes the store file with the history as it is now (on disk when this
// returns) and starts the backup of `appended` (as append_history_item
// answered it) when it applies. A failed save is
// logged; the entry stays in memory and the next successful save writes it.
void store_history_item(const PipelineContext& context, const util::Json& appended);

// Both of the above, one after the other. Reports nothing.
void save_history_item(const PipelineContext& context, const util::Json& item);

}  // namespace talvero::pipeline
