#pragma once
// Posting the paste or copy shortcut to the focused application through the
// key sender (which first waits for held Shift, Alt and Super).

#include <string_view>

#include "pipeline/pipeline_context.h"
#include "platform/key_sender.h"
#include "util/result.h"

namespace talvero::pipeline {

// Control held, `key` pressed and released, Control released; Control is
// released even when `key` is refused. Fails with the key sender's own text,
// or with `failure_prefix` before it when `key` or the Control release was
// refused.
util::Status post_control_shortcut(const PipelineContext& context, platform::ShortcutKey key,
                                   std::string_view failure_prefix);

}  // namespace talvero::pipeline
