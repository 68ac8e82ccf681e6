/*
 * Reads and changes the assistant's conversation turns and its kept screenshot, which live in
 * shared cells. Each function goes through a cell's own access calls, so callers do no locking.
 */
#include "managers/assistant_conversation.h"

#include <utility>

namespace talvero::managers {

void push_conversation_turn(const Conversation& conversation, const std::string& user_text,
                            const std::string& assistant_text) {
  // Both turns go in under one lock, so no other push can land between question and answer.
  conversation->with([&](std::vector<ConversationMessage>& turns) {
    turns.push_back({"user", user_text});
    turns.push_back({"assistant", assistant_text});
  });
}

util::Json conversation_messages(const Conversation& conversation) {
  // The messages are built from a local copy, so turns pushed meanwhile are left out.
  auto turns = conversation->get();
  auto messages = util::Json::array();
  for (const auto& turn : turns) messages.push_back({{"role", turn.role}, {"content", turn.content}});
  return messages;
}

void set_screenshot_context(const ScreenshotCell& cell, ScreenshotContext context) {
  cell->set(std::move(context));
}

bool has_screenshot_context(const ScreenshotCell& cell) {
  return cell->with([](const std::optional<ScreenshotContext>& held) { return held.has_value(); });
}

void clear_screenshot_context(const ScreenshotCell& cell) { cell->set(std::nullopt); }

void clear_assistant_conversation(AudioRecordingManager& manager) {
  // Emptied in place, so other holders of the shared cell see it too.
  manager.conversation->with([](std::vector<ConversationMessage>& turns) { turns.clear(); });
  clear_screenshot_context(manager.screenshot);
}

}  // namespace talvero::managers
