#pragma once
// The assistant's answer card: a 520 x 336 panel in the overlay window above
// the pill's place. Showing a card starts follow-up mode, in which recording
// states go to the card's footer and hiding re-shows the card; closing the
// card ends it. Like the pills, these operations never wait for the main
// thread.

#include <optional>
#include <string>

#include "framework/app_handle.h"
#include "util/json.h"

namespace talvero::overlay {

// {prompt, answer, transcription (text or null), resetHistory}
util::Json assistant_answer_payload(const std::string& prompt, const std::string& answer,
                                    const std::optional<std::string>& transcription, bool reset_history);

// Shows the card: `assistant-answer` with the payload, then
// `assistant-footer-state` null; the answer is re-sent at 80, 200 and 500 ms
// while the card is still the latest change. The payload is kept as the last
// answer until follow-up mode ends.
void show_assistant_answer(const framework::AppHandle& app, const std::string& prompt,
                           const std::string& answer, const std::optional<std::string>& transcription,
                           bool reset_history);

// Shows the last answer again, as it was; false when none is kept.
bool restore_assistant_answer(const framework::AppHandle& app);

// Leaves follow-up mode, forgets the last answer and hides the overlay.
void end_assistant_follow_up(const framework::AppHandle& app);

// "processing" in the card's footer during follow-up mode, else as a pill.
void show_processing_overlay(const framework::AppHandle& app);

}  // namespace talvero::overlay
