#pragma once
// The assistant conversation held by the recording manager: its turns and
// the screenshot kept for follow-up questions. Every operation takes one
// cell's lock alone; C++ mutexes are never poisoned, so the "unusable lock"
// branches of the original design do not arise here.

#include <optional>
#include <string>
#include <vector>

#include "managers/audio_recording_manager.h"
#include "util/json.h"

namespace talvero::managers {

using Conversation = SharedLocked<std::vector<ConversationMessage>>;
using ScreenshotCell = SharedLocked<std::optional<ScreenshotContext>>;

// Appends the user's turn, then the assistant's.
void push_conversation_turn(const Conversation& conversation, const std::string& user_text,
                            const std::string& assistant_text);

// The whole conversation, oldest first, as [{role, content}, ...].
util::Json conversation_messages(const Conversation& conversation);

void set_screenshot_context(const ScreenshotCell& cell, ScreenshotContext context);
bool has_screenshot_context(const ScreenshotCell& cell);
void clear_screenshot_context(const ScreenshotCell& cell);

// Empties the conversation, then forgets the kept screenshot, each under its
// own lock (never both at once).
void clear_assistant_conversation(AudioRecordingManager& manager);

}  // namespace talvero::managers
