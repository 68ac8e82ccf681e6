/*
 * Drops the recording manager's conversation first, if there is a manager, and then leaves
 * follow-up mode and hides the overlay in either case.
 */
#include "overlay/close_assistant_card.h"

#include "managers/assistant_conversation.h"
#include "overlay/assistant_answer.h"

namespace talvero::overlay {

void close_assistant_card(const framework::AppHandle& app) {
  if (auto manager = app.state<managers::AudioRecordingManager>()) {
    managers::clear_assistant_conversation(*manager);
  }
  end_assistant_follow_up(app);
}

}  // namespace talvero::overlay
