#pragma once
// The English name of the transcription language, for the assistant's
// greeting.

#include <string>

#include "util/json.h"

namespace talvero::pipeline {

// The name for a two-letter code of the table; "the detected transcription
// language" for "auto"; "the transcription language (<code>)" for any other
// text; "English" for a missing or non-text value.
std::string language_display_name(const util::Json& language);

}  // namespace talvero::pipeline
