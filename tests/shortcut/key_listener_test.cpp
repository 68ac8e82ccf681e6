/*
 * Tests the global key listener in three stages. ListenerKeys turns raw key events into presses
 * and releases of the watched keys, and on_global_key_event acts on those on the main thread of a
 * headless application. run_key_listener joins the two on a thread of its own, reading a fake key
 * source until its stop token fires. The results are read from the events a page received and from
 * the conversation, screenshot and overlay state that the tests share with the application.
 */
#include "shortcut/key_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "managers/audio_recording_manager.h"
#include "overlay/assistant_answer.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_panel.h"
#include "platform/fake/fake_key_source.h"
#include "support/wait_for.h"
#include "util/json.h"

namespace talvero::shortcut {

// Stays outside the unnamed namespace: GoogleTest finds it by argument-dependent lookup, which
// searches the namespace of ListenerEvent itself.
void PrintTo(const ListenerEvent& e, std::ostream* os) {
  // Indexed by the value of ListenerKey, so the names must keep the order of that enum, and a new
  // key needs a name here.
  static const char* const names[] = {"Escape", "Fn", "LeftOption", "RightOption"};
  *os << names[static_cast<int>(e.key)] << (e.pressed ? " down" : " up");
}

namespace {

using platform::KeyEvent;
using talvero::testing::wait_for;
using platform::KeyEventKind;
using platform::kFlagFn;
using platform::kFlagOption;
using platform::kFlagShift;

constexpr std::uint16_t kEscape = 0x35;
constexpr std::uint16_t kLeftOption = 0x3A;
constexpr std::uint16_t kRightOption = 0x3D;
constexpr std::uint16_t kFn = 0x3F;
constexpr std::uint16_t kLeftShift = 0x38;
// Zero is the code of a real key, so a code of zero cannot mean "no key".
constexpr std::uint16_t kKeyA = 0x00;

KeyEvent down(std::uint16_t code, std::uint64_t flags = 0) { return {KeyEventKind::KeyDown, code, flags}; }
KeyEvent up(std::uint16_t code, std::uint64_t flags = 0) { return {KeyEventKind::KeyUp, code, flags}; }
// A modifier's event carries no direction. Whether it is a press or a release has to be worked out
// from the flags and from what was held before.
KeyEvent flags_changed(std::uint16_t code, std::uint64_t flags) { return {KeyEventKind::FlagsChanged, code, flags}; }

const ListenerEvent kEscapeDown{ListenerKey::Escape, true};
const ListenerEvent kEscapeUp{ListenerKey::Escape, false};
const ListenerEvent kFnDown{ListenerKey::Fn, true};
const ListenerEvent kFnUp{ListenerKey::Fn, false};
const ListenerEvent kLeftOptionDown{ListenerKey::LeftOption, true};
const ListenerEvent kLeftOptionUp{ListenerKey::LeftOption, false};
const ListenerEvent kRightOptionDown{ListenerKey::RightOption, true};
const ListenerEvent kRightOptionUp{ListenerKey::RightOption, false};

struct ScriptCase {
  const char* name;
  std::vector<KeyEvent> script;
  std::vector<ListenerEvent> expected;
};

TEST(ListenerKeys, WatchedKeysFromEventScripts) {
  KeyEvent repeat = down(kEscape);
  // A repeated Escape is expected to come out as one more press, not to be dropped.
  repeat.repeat = true;
  // With both Options down, the flag alone cannot tell a release: the third event still has
  // kFlagOption set, and it reads as left going up only because left was already held. TapDisabled
  // makes ListenerKeys forget what is held without giving a release, so the second Fn event reads
  // as a new press.
  const ScriptCase cases[] = {
      {"escape press, repeat and release", {down(kEscape), repeat, up(kEscape)}, {kEscapeDown, kEscapeDown, kEscapeUp}},
      {"fn down and up", {flags_changed(kFn, kFlagFn), flags_changed(kFn, 0)}, {kFnDown, kFnUp}},
      {"fn with shift held", {flags_changed(kFn, kFlagFn | kFlagShift), flags_changed(kFn, kFlagShift)}, {kFnDown, kFnUp}},
      // The first Option's release leaves the flag set by the second one.
      {"both options overlapping",
       {flags_changed(kLeftOption, kFlagOption), flags_changed(kRightOption, kFlagOption),
        flags_changed(kLeftOption, kFlagOption), flags_changed(kRightOption, 0)},
       {kLeftOptionDown, kRightOptionDown, kLeftOptionUp, kRightOptionUp}},
      {"other keys, modifiers and clicks",
       {down(kKeyA), up(kKeyA), flags_changed(kLeftShift, kFlagShift), flags_changed(kLeftShift, 0),
        {KeyEventKind::LeftMouseDown, 0, 0}, {KeyEventKind::OtherMouseUp, 0, 0, 2}},
       {}},
      // Fn's release was missed while the tap was off: the next press is a press.
      {"missed release",
       {flags_changed(kFn, kFlagFn), {KeyEventKind::TapDisabled, 0, 0}, flags_changed(kFn, kFlagFn)},
       {kFnDown, kFnDown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Remembers which keys are held, so each script needs a fresh one; a key left down by one case
    // would turn the next case's press into a release.
    ListenerKeys keys;
    std::vector<ListenerEvent> got;
    for (const auto& event : c.script) {
      if (auto watched = keys.on_event(event)) got.push_back(*watched);
    }
    EXPECT_EQ(got, c.expected);
  }
}

// A headless application with the overlay, its panel and the recording
// manager; a page on the main window hears every event.
struct ListenerApp {
  // The shared state is handed to the builder before the start, and the test keeps its own
  // pointers to the same objects. The panel is made on the main thread.
  ListenerApp() {
    test_app.builder.manage(context).manage(manager);
    test_app.start();
    auto handle = app();
    auto made = handle.run_on_main_sync([handle] { return overlay::ensure_overlay_panel(handle) != nullptr; });
    // Two things can fail: the call to the main thread, and the making of the panel. A fatal
    // assertion cannot be used in a constructor.
    EXPECT_TRUE(made && made.value());
    page = std::make_unique<framework::headless::FakePage>(test_app.backend, "main");
  }

  framework::AppHandle app() const { return test_app.handle(); }

  // Gives the card everything that closing it should clear: a conversation, a screenshot and the
  // shown answer. The backend is drained before seen is taken, so the events of showing the card
  // are not counted as results.
  void show_card() {
    manager->conversation->set({{"user", "capital of France"}, {"assistant", "Paris"}});
    manager->screenshot->set(managers::ScreenshotContext{"/9j/", "image/jpeg", 3, 1, 1});
    overlay::show_assistant_answer(app(), "capital of France", "Paris", std::nullopt, false);
    test_app.backend->drain();
    seen = page->received_events().size();
  }

  // The events the page received after the card was shown, as "name
  // payload" lines, once everything posted so far has run.
  std::vector<std::string> events() {
    test_app.backend->drain();
    auto received = page->received_events();
    std::vector<std::string> lines;
    // Starts at seen and does not move it, so repeated calls return the whole list since the card
    // was shown, not just the new lines. Without a card, seen is 0 and everything received is
    // listed.
    for (std::size_t i = seen; i < received.size(); ++i) {
      lines.push_back(received[i].event + " " + util::to_json_text(received[i].payload));
    }
    return lines;
  }

  // Declared first and so destroyed last; the page, which uses its backend, goes before it.
  framework::testing::TestApp test_app;
  std::shared_ptr<overlay::OverlayContext> context = std::make_shared<overlay::OverlayContext>();
  std::shared_ptr<managers::AudioRecordingManager> manager = std::make_shared<managers::AudioRecordingManager>();
  std::unique_ptr<framework::headless::FakePage> page;
  std::size_t seen = 0;
};

struct HandlerCase {
  const char* name;
  bool card_shown;
  bool capture;
  ListenerEvent event;
  std::vector<std::string> events;
  // Stands for all effects of closing at once: conversation and screenshot cleared, the overlay
  // back to its pill, no follow-up.
  bool card_closed;
};

void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

struct GlobalKeyEventTest : ::testing::TestWithParam<HandlerCase> {};

TEST_P(GlobalKeyEventTest, OnTheMainThread) {
  const HandlerCase& c = GetParam();
  ListenerApp l;
  if (c.card_shown) {
    l.show_card();
  } else {
    // Gives the conversation something to lose; otherwise the check that Escape without a card
    // leaves it alone would prove nothing.
    l.manager->conversation->set({{"user", "an earlier question"}});
  }
  l.manager->shortcut_capture_active.store(c.capture);

  auto app = l.app();
  // Returns only after the handler has run on the main thread, so the checks below see its
  // effects.
  ASSERT_TRUE(app.run_on_main_sync([app, event = c.event] { on_global_key_event(app, event); }));

  EXPECT_EQ(l.events(), c.events);
  EXPECT_EQ(l.manager->conversation->get().empty(), c.card_closed);
  if (c.card_shown) {
    EXPECT_EQ(!l.manager->screenshot->get().has_value(), c.card_closed);
    EXPECT_EQ(l.context->mode(), c.card_closed ? overlay::OverlayMode::Pill : overlay::OverlayMode::Card);
    EXPECT_EQ(l.context->follow_up(), !c.card_closed);
  }
}

// Escape acts only on its press and only with a card. Fn is passed on in both directions, during
// capture or not. An Option key gives a warning only when pressed during capture.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalKeyEventTest,
    ::testing::Values(
        HandlerCase{"escape_with_card_closes_it", true, false, kEscapeDown, {"hide-overlay null"}, true},
        HandlerCase{"escape_release_with_card", true, false, kEscapeUp, {}, false},
        HandlerCase{"escape_without_card", false, false, kEscapeDown, {}, false},
        HandlerCase{"fn_down", false, false, kFnDown, {"fn-key-event {\"type\":\"down\"}"}, false},
        HandlerCase{"fn_up_during_capture", false, true, kFnUp, {"fn-key-event {\"type\":\"up\"}"}, false},
        HandlerCase{"fn_down_with_card", true, false, kFnDown, {"fn-key-event {\"type\":\"down\"}"}, false},
        HandlerCase{"left_option_during_capture", false, true, kLeftOptionDown, {"option-key-warning null"}, false},
        HandlerCase{"right_option_during_capture", false, true, kRightOptionDown, {"option-key-warning null"},
                    false},
        HandlerCase{"option_release_during_capture", false, true, kLeftOptionUp, {}, false},
        HandlerCase{"option_outside_capture", false, false, kRightOptionDown, {}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The listener sleeps on its tap with no time limit: only the stop wakes it.
TEST(KeyListener, ReadsTheSourceAndEndsAtOnceWhenStopped) {
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  auto listen = std::make_optional<ListenerApp>();
  listen->show_card();
  listen->manager->shortcut_capture_active.store(true);
  std::stop_source stop;
  auto ended = std::async(std::launch::async, [weak = listen->app().weak(), source, token = stop.get_token()] {
    run_key_listener(weak, source, token);
  });
  // The events are pushed only once the listener's tap is open to receive them.
  ASSERT_TRUE(wait_for([&] { return source->open_taps() == 1; }));

  // Eight events go in and four page events come out. The letter A, typed with the Fn flag set,
  // must not count as another Fn press, and the releases of Option and Escape send nothing.
  for (const auto& event : {flags_changed(kFn, kFlagFn), down(kKeyA, kFlagFn), up(kKeyA, kFlagFn),
                            flags_changed(kFn, 0), flags_changed(kRightOption, kFlagOption),
                            flags_changed(kRightOption, 0), down(kEscape), up(kEscape)}) {
    source->push(event);
  }
  // The count must match the number of events pushed above.
  ASSERT_TRUE(source->wait_handled(8, std::chrono::seconds(10)));
  // The listener only watches; no key is kept from the application it was meant for.
  for (const auto& handled : source->handled()) EXPECT_FALSE(handled.swallowed);
  const std::vector<std::string> expected{"fn-key-event {\"type\":\"down\"}", "fn-key-event {\"type\":\"up\"}",
                                          "option-key-warning null", "hide-overlay null"};
  // The source is done with an event before the page has necessarily heard of it, so the test
  // waits for enough lines first and then compares them exactly.
  EXPECT_TRUE(wait_for([&] { return listen->events().size() >= expected.size(); }));
  EXPECT_EQ(listen->events(), expected);
  EXPECT_TRUE(listen->manager->conversation->get().empty());

  // The future from std::async waits in its destructor, so the listener has to be stopped before
  // the test can end.
  stop.request_stop();
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(source->open_taps(), 0u);
}

TEST(KeyListener, SourceThatCannotOpenIsWrittenAndTheListenerStaysOff) {
  framework::testing::TestApp test_app;
  test_app.start();
  auto source = std::make_shared<platform::fake::FakeKeySource>();
  source->fail_open("cannot open the X display");
  ::testing::internal::CaptureStderr();
  // Called on the test's own thread with a token that can never be stopped, so it returns only
  // because the source failed to open.
  run_key_listener(test_app.handle().weak(), source, std::stop_token{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "global shortcut listener failed: cannot open the X display\n");
}

}  // namespace
}  // namespace talvero::shortcut
