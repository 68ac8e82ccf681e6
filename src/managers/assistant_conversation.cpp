#include "managers/assistant_conversation.h"

namespace talvero::managers {

void clear_assistant_conversation(AudioRecordingManager& manager) {
  manager.conversation->with([](std::vector<ConversationMessage>& turns) { turns.clear(); });
  manager.screenshot->set(std::nullopt);
}

}  // namespace talvero::managers
