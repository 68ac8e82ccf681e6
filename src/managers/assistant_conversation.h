#pragma once
// The assistant conversation held by the recording manager: its turns and
// the screenshot kept for follow-up questions.

#include "managers/audio_recording_manager.h"

namespace talvero::managers {

// Empties the conversation, then forgets the kept screenshot, each under its
// own lock (never both at once).
void clear_assistant_conversation(AudioRecordingManager& manager);

}  // namespace talvero::managers
