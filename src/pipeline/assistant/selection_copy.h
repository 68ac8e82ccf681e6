#pragma once
// Copying the text selected in the focused application: a marker goes on
// the clipboard, the copy shortcut is posted, and the clipboard is read until
// it holds something else; the user's clipboard text is then written back.

#include <optional>
#include <string>

#include "pipeline/pipeline_context.h"
#include "util/result.h"

namespace talvero::pipeline {

// "__TALVERO_SELECTION_MARKER_<ns since the Unix epoch>__"
std::string selection_marker(std::uint64_t unix_nanoseconds);

struct CopiedSelection {
  std::optional<std::string> last_read;  // the clipboard's text at the last poll, none when it held none
  std::string marker;
};

// Saves the clipboard's text, writes the marker, posts the copy shortcut in
// the focused window's form (Control+C; Control+Shift+C in a terminal), then polls
// up to 10 times, 50 ms apart (through the context's sleeper), stopping at
// the first read that is not the marker; then writes back the saved text (""
// when none was saved). Fails with the clipboard's, clock's or key sender's
// text ("Copy shortcut failed: {}" for a refused C key or Control release),
// the saved text written back first when the marker was already written.
// A terminal that pastes the primary selection has no copy key: its
// selection is read from the primary selection, and the clipboard is left
// alone.
util::Result<CopiedSelection> copy_selected_text(const PipelineContext& context);

}  // namespace talvero::pipeline
