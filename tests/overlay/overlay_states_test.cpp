/*
 * Follows the overlay through showing, re-sending and hiding, with the manual clock moved to
 * absolute times. Each show or hide takes a new generation in the shared context, and timers set
 * under an older one do nothing when they fire. The tests read the events the page received
 * together with the window record, since a pill can be hidden with or without an event.
 */
#include <gtest/gtest.h>

#include <functional>

#include "overlay/assistant_answer.h"
#include "overlay/overlay_states.h"
#include "overlay_app.h"

namespace talvero::overlay {
namespace {

using testing::OverlayApp;

TEST(OverlayStates, StatePillIsShownAndResentAtItsTimes) {
  OverlayApp o;
  o.make_panel();
  show_overlay_state(o.app(), "recording");

  auto record = o.panel_record();
  EXPECT_TRUE(record.visible);
  EXPECT_FALSE(record.focused);
  EXPECT_EQ(record.position.x, 874);
  EXPECT_EQ(record.position.y, 1029);
  EXPECT_EQ(record.size.width, 172);
  EXPECT_EQ(record.size.height, 36);
  EXPECT_EQ(o.events(), std::vector<std::string>{"show-overlay \"recording\""});
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);

  // The pairs bracket the re-sends at 80, 200, 500, 1000 and 2000 ms: one millisecond before 80
  // the count is still 1, at 80 it is 2. With the first send that makes 6.
  const std::pair<int, std::size_t> timeline[] = {{79, 1},  {80, 2},   {199, 2},  {200, 3},
                                                  {500, 4}, {1000, 5}, {1999, 5}, {2000, 6}};
  for (auto [ms, sent] : timeline) {
    o.at(ms);
    EXPECT_EQ(o.count("show-overlay"), sent) << "at " << ms << " ms";
  }
  // No timer is left after the last re-send, so nothing is waiting to hide the pill.
  EXPECT_EQ(o.backend().pending_timers(), 0u);
  EXPECT_TRUE(o.panel_record().visible);  // a state pill stays
}

TEST(OverlayStates, MissingWindowIsMadeOnDemand) {
  OverlayApp o;
  show_overlay_state(o.app(), "transcribing");
  EXPECT_TRUE(o.panel_record().visible);
  EXPECT_EQ(o.events(), std::vector<std::string>{"show-overlay \"transcribing\""});
}

TEST(OverlayStates, ErrorAndMessagePillsAreResentThenOrderedOut) {
  struct Case {
    std::function<void(const framework::AppHandle&, const std::string&)> show;
    std::string event;
    double width;
  };
  const Case cases[] = {{show_overlay_error, "overlay-error", 190},
                        {show_overlay_message, "overlay-message", 220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    OverlayApp o;
    o.make_panel();
    c.show(o.app(), "No audio");
    auto record = o.panel_record();
    EXPECT_TRUE(record.visible);
    EXPECT_EQ(record.size.width, c.width);
    // The x is (1920 - 172) / 2 whatever the real width, so the 190 and 220 wide pills reach
    // further to the right than to the left.
    EXPECT_EQ(record.position.x, 874);  // placed as a 172-wide pill
    const std::string sent = c.event + " {\"message\":\"No audio\"}";
    EXPECT_EQ(o.events(), std::vector<std::string>{sent});

    o.at(80);
    o.at(200);
    // One send at once plus re-sends at 80 and 200 ms; unlike a state pill, there are no later
    // ones.
    EXPECT_EQ(o.events(), std::vector<std::string>(3, sent));
    o.at(1999);
    EXPECT_TRUE(o.panel_record().visible);
    o.at(2000);
    EXPECT_FALSE(o.panel_record().visible);
    EXPECT_EQ(o.events().size(), 3u);  // ordered out without `hide-overlay`
  }
}

TEST(OverlayStates, EmptyErrorMessageIsSentAsIs) {
  OverlayApp o;
  o.make_panel();
  show_overlay_error(o.app(), "");
  EXPECT_EQ(o.events(), std::vector<std::string>{"overlay-error {\"message\":\"\"}"});
}

TEST(OverlayStates, OnlyTheLatestStateIsResent) {
  OverlayApp o;
  o.make_panel();
  show_overlay_state(o.app(), "recording");
  // Still before the first re-send at 80 ms, so none of the "recording" re-sends has happened yet.
  o.at(50);
  show_overlay_state(o.app(), "transcribing");
  o.at(3000);
  auto events = o.events();
  // One "recording", then "transcribing" sent at once and five times more, the last at 50 + 2000 =
  // 2050 ms.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0], "show-overlay \"recording\"");
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i], "show-overlay \"transcribing\"");
}

TEST(OverlayStates, HideOrdersOutAfter300MsAndStalesTheErrorsHide) {
  OverlayApp o;
  o.make_panel();
  show_overlay_error(o.app(), "Recording too short");
  o.at(1000);
  hide_overlay(o.app());
  // The page is told at once, while the window stays up for another 300 ms, until 1000 + 300 =
  // 1300.
  EXPECT_EQ(o.events().back(), "hide-overlay null");
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);
  o.at(1299);
  EXPECT_TRUE(o.panel_record().visible);
  o.at(1300);
  EXPECT_FALSE(o.panel_record().visible);

  // Shown again by hand: the error's own 2000 ms hide must not touch it.
  ASSERT_TRUE(get_overlay_panel(o.app())->show());
  // Well past 2000 ms, when the error's hide would have fired had the later hide not taken a newer
  // generation.
  o.at(2500);
  EXPECT_TRUE(o.panel_record().visible);
}

TEST(OverlayStates, StateAfterHideKeepsThePanelShown) {
  OverlayApp o;
  o.make_panel();
  show_overlay_state(o.app(), "recording");
  hide_overlay(o.app());
  o.at(100);
  // Comes before the hide's 300 ms are over; the newer generation turns that pending order-out
  // into a no-op.
  show_overlay_state(o.app(), "recording");
  o.at(2500);
  EXPECT_TRUE(o.panel_record().visible);
}

TEST(OverlayStates, HideBeforeAnyWindowOnlyTakesAGeneration) {
  OverlayApp o;
  auto before = o.context->generation();
  hide_overlay(o.app());
  // The generation moves even with nothing to hide, so timers from earlier calls become stale;
  // unlike a show, a hide makes no window.
  EXPECT_EQ(o.context->generation(), before + 1);
  EXPECT_TRUE(o.events().empty());
  EXPECT_EQ(o.backend().pending_timers(), 0u);
  EXPECT_FALSE(o.backend().window_record(kOverlayLabel));
}

// Before a screen capture the card goes at once, even in follow-up mode,
// which itself stays: the next hide brings the card back.
TEST(OverlayStates, HideForCaptureHidesTheCardAtOnceAndKeepsFollowUp) {
  OverlayApp o;
  o.make_panel();
  show_assistant_answer(o.app(), "q", "a", std::nullopt, false);
  // The card has been sent twice by now, at 0 and 80 ms, and its 200 ms re-send is still pending.
  o.at(100);
  const auto before = o.context->generation();

  ASSERT_TRUE(hide_overlay_for_capture(o.app()));
  EXPECT_EQ(o.context->generation(), before + 1);
  EXPECT_EQ(o.context->mode(), OverlayMode::Pill);
  // The clock has not moved since the call, so this hide doesn't wait the 300 ms of an ordinary
  // one.
  EXPECT_FALSE(o.panel_record().visible);
  EXPECT_EQ(o.events().back(), "hide-overlay null");
  EXPECT_TRUE(o.context->follow_up());
  EXPECT_TRUE(o.context->last_answer());
  o.at(600);
  EXPECT_EQ(o.count("assistant-answer"), 2u);  // the re-send at 200 ms is stale

  // In follow-up mode an ordinary hide restores the last answer instead of leaving the screen
  // empty, which is why the capture must keep both the mode and the answer.
  hide_overlay(o.app());
  EXPECT_TRUE(o.panel_record().visible);
  EXPECT_EQ(o.context->mode(), OverlayMode::Card);
}

TEST(OverlayStates, HideForCaptureWithoutAWindowOnlyTakesAGeneration) {
  OverlayApp o;
  const auto before = o.context->generation();
  // Having no window counts as success, so a capture can go ahead.
  ASSERT_TRUE(hide_overlay_for_capture(o.app()));
  EXPECT_EQ(o.context->generation(), before + 1);
  EXPECT_TRUE(o.events().empty());
  EXPECT_FALSE(o.backend().window_record(kOverlayLabel));
}

TEST(OverlayStates, NoMonitorMeansNothingIsSent) {
  OverlayApp o(std::vector<framework::Monitor>{});
  auto before = o.context->generation();
  show_overlay_error(o.app(), "No audio");
  // The generation is taken before the missing monitor stops the call, so an older pill's timers
  // still go stale.
  EXPECT_EQ(o.context->generation(), before + 1);
  EXPECT_TRUE(o.events().empty());
  EXPECT_EQ(o.backend().pending_timers(), 0u);
}

}  // namespace
}  // namespace talvero::overlay
