#pragma once
// Putting text into the focused application: clipboard, paste shortcut and
// the delayed restore of the user's previous clipboard text; plain copying;
// the insertion with fallback to the clipboard.

#include <functional>
#include <string>
#include <string_view>

#include "pipeline/insertion/paste_preparation.h"
#include "pipeline/pipeline_context.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::pipeline {

// Trimmed, U+0000/U+0008/U+000B/U+000C removed, white-space runs joined by one space.
std::string normalize_insert_text(std::string_view text);

// What a terminal is given to paste: the text without control characters
// other than tab.
std::string strip_terminal_controls(std::string_view text);

// Clipboard write + paste shortcut (in a terminal: the text without control
// characters, and the terminal's own paste keys); restores the previous
// clipboard text once the focused application has been handed the pasted
// text (or after a bound when it never asks), when nothing replaced the
// pasted text meanwhile.
util::Status paste_text(const PipelineContext& context, const std::string& text);

util::Status set_pasteboard_text(const PipelineContext& context, const std::string& text);

// {success: true} or {success: false, message}; sends its events.
util::Json copy_text_to_clipboard(const PipelineContext& context, const std::string& text);

// {success: true, message: "Text inserted"} or {success: false, message}.
util::Json insert_text_with_fallback(const PipelineContext& context, const std::string& text);

// What the insertion with fallback did, for callers that add their own
// notice: the text was pasted, left on the clipboard after a failed paste, or
// neither.
enum class InsertedBy { Paste, Clipboard, Nothing };
struct Insertion {
  InsertedBy by;
  util::Json answer;  // as insert_text_with_fallback answers
};
Insertion insert_text_reporting_fallback(const PipelineContext& context, const std::string& text);

// At exit, on the main thread, before the process lets go of its
// selections: a pending restore runs at once (each selection only while it
// still holds the pasted text), then the clipboard is handed to the
// desktop's clipboard manager.
void restore_before_exit(platform::Clipboard& clipboard, PasteRestore& restore);

// The pipeline's own insertion of the final text (normalised, one space
// appended), with what `prepared` gathered beforehand when it still holds.
// `before_events` runs once before the insertion's own events: right after
// the paste chord is posted, or before the text is copied when it is not.
void insert_pipeline_text(const PipelineContext& context, const std::string& final_text,
                          PastePreparation* prepared = nullptr, const std::function<void()>& before_events = {});

}  // namespace talvero::pipeline
