/*
 * Shortens oversized texts of a history entry in place, leaving absent and non-string members
 * alone.
 */
#include "pipeline/history/history_bounds.h"

#include <string>

#include "util/clip_text.h"

namespace talvero::pipeline {

void bound_history_texts(util::Json& entry) {
  if (!entry.is_object()) return;
  for (const char* name : {"text", "originalText", "question"}) {
    auto found = entry.find(name);
    if (found == entry.end() || !found->is_string()) continue;
    const std::string& text = found->get_ref<const std::string&>();
    // The limit counts bytes, not characters: a text of exactly 1,000,000 bytes stays whole.
    if (text.size() > kMaxHistoryTextBytes) *found = util::clip_utf8(text, kMaxHistoryTextBytes);
  }
}

}  // namespace talvero::pipeline
