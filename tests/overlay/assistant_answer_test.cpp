/*
 * Follows an assistant answer through the overlay: shown as a card, resent for a while, kept
 * during follow-up questions and finally forgotten. Each test drives the overlay calls, moves the
 * time with at() in milliseconds and compares the event log, the panel's record and the context's
 * mode. The remembered answer and the follow-up flag link the calls, since they decide whether a
 * later state goes to the card's footer or to the pill.
 */
#include <gtest/gtest.h>

#include "overlay/assistant_answer.h"
#include "overlay/overlay_states.h"
#include "overlay_app.h"

namespace talvero::overlay {
namespace {

using testing::OverlayApp;

// An event's name followed by its payload, with the keys in alphabetical order. A missing
// transcription is sent as null, not left out.
const std::string kAnswer =
    "assistant-answer {\"answer\":\"Paris\",\"prompt\":\"capital of France\",\"resetHistory\":false,"
    "\"transcription\":null}";


TEST(AssistantAnswer, CardIsPlacedAboveThePillAndResent) {
  OverlayApp o({framework::Monitor{"laptop", {0, 0}, {1512, 982}, 1.0}});
  o.make_panel();
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);

  auto record = o.panel_record();
  EXPECT_TRUE(record.visible);
  // Centred on the monitor: (1512 - 520) / 2 is 496. The card ends at 583 + 336 = 919, which
  // leaves 63 of the 982 pixels below it.
  EXPECT_EQ(record.position.x, 496);
  EXPECT_EQ(record.position.y, 583);
  EXPECT_EQ(record.size.width, 520);
  EXPECT_EQ(record.size.height, 336);
  EXPECT_EQ(o.events(), (std::vector<std::string>{kAnswer, "assistant-footer-state null"}));
  EXPECT_EQ(o.context->mode(), OverlayMode::Card);
  EXPECT_TRUE(o.context->follow_up());

  // Resends are due at 80, 200 and 500 ms, so one answer has been sent at 79 ms and four at 500
  // ms.
  o.at(79);
  EXPECT_EQ(o.count("assistant-answer"), 1u);
  o.at(80);
  o.at(200);
  o.at(500);
  EXPECT_EQ(o.count("assistant-answer"), 4u);
  o.at(3000);
  // Four answers and one footer state: a resend does not repeat the footer state, and nothing more
  // follows after 500 ms.
  EXPECT_EQ(o.events().size(), 5u);
}

TEST(AssistantAnswer, PayloadCarriesTheTranscriptionAndReset) {
  auto payload = assistant_answer_payload("p", "a", std::string("hey orvel p"), true);
  EXPECT_EQ(util::to_json_text(payload),
            "{\"answer\":\"a\",\"prompt\":\"p\",\"resetHistory\":true,\"transcription\":\"hey orvel p\"}");
}

TEST(AssistantAnswer, APillWithin500MsStopsTheResends) {
  OverlayApp o;
  o.make_panel();
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);
  o.at(100);
  // Comes between the resends at 80 and 200 ms, so the last two must be dropped, or the card would
  // come back over the pill.
  show_overlay_state(o.app(), "recording");
  o.at(1000);
  EXPECT_EQ(o.count("assistant-answer"), 2u);  // the first one and the one at 80 ms
}

TEST(AssistantAnswer, FollowUpSendsStatesToTheFooterAndHideReshowsTheCard) {
  OverlayApp o;
  o.make_panel();
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);
  // Lets the resends run out first, so that they cannot mix with the events counted from here.
  o.at(1000);
  auto before = o.events().size();

  EXPECT_TRUE(forward_overlay_state_to_footer(o.app(), std::string("recording")));
  // One copy supplies both iterators below. Two separate calls could return two different vectors.
  auto events = o.events();
  EXPECT_EQ(std::vector<std::string>(events.begin() + before, events.end()),
            (std::vector<std::string>{kAnswer, "assistant-footer-state null",
                                      "assistant-footer-state \"recording\""}));

  before = o.events().size();
  // In follow-up mode hiding does not close the panel. It brings the card back with an empty
  // footer, and no hide is sent.
  hide_overlay(o.app());
  events = o.events();
  EXPECT_EQ(std::vector<std::string>(events.begin() + before, events.end()),
            (std::vector<std::string>{kAnswer, "assistant-footer-state null", "assistant-footer-state null"}));
  o.at(2000);
  EXPECT_TRUE(o.panel_record().visible);
  EXPECT_EQ(o.panel_record().size.width, 520);
  EXPECT_EQ(o.count("hide-overlay"), 0u);

  show_processing_overlay(o.app());
  EXPECT_EQ(o.events().back(), "assistant-footer-state \"processing\"");
  EXPECT_EQ(o.count("show-overlay"), 0u);
}

// An error takes over the panel as a pill 190 wide without ending follow-up mode, so the next
// forwarded state can bring the remembered card back.
TEST(AssistantAnswer, ErrorReplacesTheCardButKeepsFollowUp) {
  OverlayApp o;
  o.make_panel();
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);
  show_overlay_error(o.app(), "No audio");
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);
  EXPECT_TRUE(o.context->follow_up());
  EXPECT_EQ(o.panel_record().size.width, 190);

  EXPECT_TRUE(forward_overlay_state_to_footer(o.app(), std::string("recording")));
  EXPECT_EQ(o.context->mode(), OverlayMode::Card);
  EXPECT_EQ(o.panel_record().size.width, 520);
  o.at(2500);  // the error's hide is stale
  EXPECT_TRUE(o.panel_record().visible);
}

TEST(AssistantAnswer, EndingFollowUpHidesAndForgetsTheAnswer) {
  OverlayApp o;
  o.make_panel();
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);
  end_assistant_follow_up(o.app());
  EXPECT_FALSE(o.context->follow_up());
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);
  // The page is told to hide at once, while the panel itself is checked after 300 ms.
  EXPECT_EQ(o.events().back(), "hide-overlay null");
  o.at(300);
  EXPECT_FALSE(o.panel_record().visible);

  auto before = o.events().size();
  // With the answer forgotten, both calls return false and send nothing, and the processing state
  // below goes to the pill again.
  EXPECT_FALSE(restore_assistant_answer(o.app()));
  EXPECT_FALSE(forward_overlay_state_to_footer(o.app(), std::string("recording")));
  EXPECT_EQ(o.events().size(), before);

  show_processing_overlay(o.app());
  EXPECT_EQ(o.events().back(), "show-overlay \"processing\"");
}

// A card whose window cannot be made (no monitor) was never seen: it must
// not come back through a restore, and follow-up mode does not start.
TEST(AssistantAnswer, CardWithoutAWindowIsForgotten) {
  OverlayApp o(std::vector<framework::Monitor>{});
  show_assistant_answer(o.app(), "capital of France", "Paris", std::nullopt, false);
  // No event may go out without a window, and the answer must not stay remembered either.
  EXPECT_TRUE(o.events().empty());
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);
  EXPECT_FALSE(o.context->follow_up());
  EXPECT_FALSE(o.context->last_answer());
  EXPECT_FALSE(restore_assistant_answer(o.app()));
  EXPECT_FALSE(forward_overlay_state_to_footer(o.app(), std::string("recording")));
}

}  // namespace
}  // namespace talvero::overlay
