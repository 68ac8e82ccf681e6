#pragma once
// Posting the paste or copy shortcut to the focused application through the
// key sender (which first waits for held Shift, Alt and Super), in the form
// the focused window takes it.

#include <string_view>

#include "pipeline/pipeline_context.h"
#include "platform/key_sender.h"
#include "util/result.h"

namespace talvero::pipeline {

enum class Shortcut { Paste, Copy };

// How the window that the shortcut will reach takes it. The overlay first
// gives back the focus it may have taken on a click, so the keys never land
// in it. Standard when no keys can be posted.
platform::PasteStyle focused_paste_style(const PipelineContext& context);

// Control+V / Control+C; in a terminal Control+Shift+V / Control+Shift+C;
// where the primary selection is pasted, Shift+Insert, and no copy key at all
// (such a window is never sent one: in a terminal Control+C interrupts).
// The modifiers are released even when the key is refused. Fails with the
// key sender's own text, or with `failure_prefix` before it when the key or
// a modifier release was refused.
util::Status post_shortcut(const PipelineContext& context, platform::PasteStyle style, Shortcut shortcut,
                           std::string_view failure_prefix);

}  // namespace talvero::pipeline
