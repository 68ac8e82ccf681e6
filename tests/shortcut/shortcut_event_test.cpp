/*
 * Follows the shortcut from a key event to a finished recording. handle_shortcut_event is run
 * directly against prepared settings and recorder state, and shortcut_action is checked alone as
 * the decision over a run of events. The dispatcher then carries presses and releases to a
 * recording thread, with the main thread blocked or the microphone slow to open. Throughout, true
 * is a press and false a release.
 */
#include "shortcut/shortcut_event.h"

#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "managers/recording_fixture.h"
#include "shortcut/shortcut_dispatch.h"

namespace talvero::shortcut {
namespace {

using managers::testing::RecordingFixture;
using util::Json;

enum class Action { None, Start, Stop };

struct EventCase {
  const char* name;
  bool capture;
  const char* shortcut;
  bool processing;
  bool push_to_talk;
  // Whether a recording already runs when the key event comes.
  bool recording;
  bool pressed;
  const char* keys_event;  // the `type` sent, or nullptr for none
  Action action;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// RecordingFixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct ShortcutEventTest : RecordingFixture, ::testing::WithParamInterface<EventCase> {};

TEST_P(ShortcutEventTest, PressOrRelease) {
  const EventCase& c = GetParam();
  set_setting("shortcut", c.shortcut);
  set_setting("pushToTalkEnabled", c.push_to_talk);
  if (c.recording) {
    // Started by hand, not by the shortcut, and before the count below is taken, so its own events
    // are left out of the result.
    ASSERT_TRUE(start(managers::TriggerSource::Manual));
  }
  // Capture and processing are set after that start, so they bear only on the event under test.
  manager->shortcut_capture_active.store(c.capture);
  manager->is_processing->store(c.processing);
  const std::size_t before = events().size();

  handle_shortcut_event(app(), c.pressed);

  std::vector<framework::headless::ReceivedEvent> sent = events();
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  std::vector<Json> keys_events;
  bool started = false;
  bool stopped = false;
  for (const auto& e : sent) {
    if (e.event == "shortcut-keys-event") keys_events.push_back(e.payload);
    if (e.event == "recording-started") {
      started = true;
      // The start must name the shortcut as its trigger.
      EXPECT_EQ(e.payload, "shortcut");
    }
    if (e.event == "recording-stopped") stopped = true;
    EXPECT_NE(e.event, "recording-error") << e.payload.dump();
  }
  if (c.keys_event) {
    EXPECT_EQ(keys_events, std::vector<Json>{(Json{{"type", c.keys_event}})});
    // The pages hear of the key before a recording starts or stops.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().event, "shortcut-keys-event");
  } else {
    // Stronger than having no keys event: an ignored key must send the pages nothing at all.
    EXPECT_TRUE(sent.empty());
  }
  EXPECT_EQ(started, c.action == Action::Start);
  EXPECT_EQ(stopped, c.action == Action::Stop);
  // Recording goes on if it was just started, or if it ran before and was not stopped. A
  // push-to-talk press while recording has action None and so leaves it true.
  EXPECT_EQ(manager->is_recording->load(), c.action == Action::Start || (c.recording && c.action != Action::Stop));

  // The flag was set by hand, so it is also cleared by hand.
  manager->is_processing->store(false);
  if (stopped) {
    // A stop leaves work running behind it, which has to end before the fixture is torn down.
    EXPECT_TRUE(wait_until_idle());
  }
}

// The shortcuts " " and "hyper+esc" hold no usable keys, so even their press is ignored. With
// push-to-talk, a press starts and a release stops; with toggle, only presses count, and each one
// flips the state.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutEventTest,
    ::testing::Values(
        // name, capture, shortcut, processing, push-to-talk, recording, pressed, keys event, action
        EventCase{"CaptureIgnoresThePress", true, "Fn", false, true, false, true, nullptr, Action::None},
        EventCase{"CaptureIgnoresTheRelease", true, "Fn", false, true, true, false, nullptr, Action::None},
        EventCase{"NoKeysIgnoresThePress", false, " ", false, true, false, true, nullptr, Action::None},
        EventCase{"UnknownWordsOnlyIgnoreThePress", false, "hyper+esc", false, false, false, true, nullptr,
                  Action::None},
        EventCase{"ProcessingTellsThePagesButStartsNothing", false, "Fn", true, true, false, true, "down",
                  Action::None},
        EventCase{"ProcessingTellsThePagesButStopsNothing", false, "Fn", true, true, true, false, "up",
                  Action::None},
        EventCase{"PushToTalkPressStarts", false, "Fn", false, true, false, true, "down", Action::Start},
        EventCase{"PushToTalkPressWhileRecordingChangesNothing", false, "Fn", false, true, true, true, "down",
                  Action::None},
        EventCase{"PushToTalkReleaseStops", false, "Fn", false, true, true, false, "up", Action::Stop},
        EventCase{"PushToTalkReleaseWhenIdleDoesNothing", false, "Fn", false, true, false, false, "up",
                  Action::None},
        EventCase{"TogglePressStarts", false, "ctrl+k", false, false, false, true, "down", Action::Start},
        EventCase{"TogglePressWhileRecordingStops", false, "ctrl+k", false, false, true, true, "down",
                  Action::Stop},
        EventCase{"ToggleReleaseNeverStops", false, "ctrl+k", false, false, true, false, "up", Action::None},
        EventCase{"ToggleReleaseWhenIdleDoesNothing", false, "ctrl+k", false, false, false, false, "up",
                  Action::None}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// [presses in order] recording, push-to-talk -> action
struct ActionCase {
  // The events waiting to be applied, oldest first.
  std::vector<bool> presses;
  bool recording;
  bool push_to_talk;
  ShortcutAction action;
};

// With push-to-talk the last event gives the wanted state: {false, true} wants a recording, which
// is None if one runs and Start if not. With toggle each press flips the state and releases are
// ignored: {false, true, false, true, false} has two presses, so a running recording stays as it
// is, while three presses from idle come to one Start.
TEST(ShortcutAction, RunsOfEventsAskForTheStateTheyLeave) {
  const ActionCase cases[] = {
      {{}, false, true, ShortcutAction::None},
      {{true}, false, true, ShortcutAction::Start},
      {{false}, true, true, ShortcutAction::Stop},
      {{true}, true, true, ShortcutAction::None},
      // A tap then a hold, made while the tap's microphone opened: go on recording.
      {{false, true}, true, true, ShortcutAction::None},
      {{false, true, false}, true, true, ShortcutAction::Stop},
      // The tap's start failed meanwhile: the hold starts again.
      {{false, true}, false, true, ShortcutAction::Start},
      {{true}, false, false, ShortcutAction::Start},
      {{true, false}, true, false, ShortcutAction::Stop},
      {{false}, true, false, ShortcutAction::None},
      // Three taps on a fast microphone: start, stop, start.
      {{false, true, false, true, false}, true, false, ShortcutAction::None},
      {{true, false, true, false, true, false}, false, false, ShortcutAction::Start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.presses) + (c.recording ? " recording" : " idle") +
                 (c.push_to_talk ? " push-to-talk" : " toggle"));
    EXPECT_EQ(shortcut_action(c.presses, c.recording, c.push_to_talk), c.action);
  }
}

// The shortcut's events reach the recording on a thread of their own.
struct ShortcutDispatch : RecordingFixture {
  // Also holds the life of the recording thread: setting it to nullptr applies what is queued and
  // ends the thread.
  DispatchShortcutEvent dispatch;

  void SetUp() override {
    // The base fixture goes first, since the dispatcher needs its application; TearDown takes them
    // apart in the reverse order.
    RecordingFixture::SetUp();
    set_setting("shortcut", "Fn");
    dispatch = dispatch_to_recording_thread(app().weak());
  }
  void TearDown() override {
    dispatch = nullptr;  // the thread has applied everything and ended
    RecordingFixture::TearDown();
  }

  void tap() {
    ASSERT_TRUE(dispatch(true));
    ASSERT_TRUE(dispatch(false));
  }
  bool wait_until_recording() {
    return talvero::testing::wait_for([&] { return manager->started_at.with([](auto& at) { return at.has_value(); }); });
  }
  // One second of sound in the running recording.
  void speak() {
    // Needs an open stream, so wait_until_recording comes first. The clock is moved along with the
    // 48000 samples, so that sound and time agree on one second.
    host->last_stream()->deliver_f32(std::vector<float>(48000, 0.2f));
    clock->advance(std::chrono::seconds(1));
  }
};

// The task signals main_busy from inside the main thread and then waits, so the test goes on only
// when that thread is truly blocked. The recording must start, stop and be handed over before
// main_free lets it go.
TEST_F(ShortcutDispatch, PressAndReleaseRecordWhileTheMainThreadIsBusy) {
  std::promise<void> main_busy;
  std::promise<void> main_free;
  // A shared future can be copied into the task, which a plain one cannot.
  std::shared_future<void> free = main_free.get_future().share();
  ASSERT_TRUE(app().run_on_main([&main_busy, free] {
    main_busy.set_value();
    free.wait();
  }));
  main_busy.get_future().wait();

  ASSERT_TRUE(dispatch(true));
  EXPECT_TRUE(wait_until_recording());
  speak();
  ASSERT_TRUE(dispatch(false));
  EXPECT_TRUE(wait_for_jobs(1));
  EXPECT_FALSE(manager->is_recording->load());
  main_free.set_value();

  ASSERT_EQ(handed_over().size(), 1u);
  // The full second spoken is there, with nothing lost at either end.
  EXPECT_EQ(handed_over()[0].recording.samples.size(), 48000u);
  EXPECT_EQ(handed_over()[0].trigger, "shortcut");
  // The pages heard of both keys, once the main thread went on.
  EXPECT_EQ(payloads("shortcut-keys-event"), (std::vector<Json>{{{"type", "down"}}, {{"type", "up"}}}));
}

TEST(ShortcutDispatchWithoutApplication, FailsWithTheFrameworksText) {
  // Making the dispatcher without an application works; the error comes from the call.
  auto gone = dispatch_to_recording_thread(framework::WeakAppHandle{})(true);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "event loop is not running");
}

// Events made while the microphone opens are kept, and each press means what
// it would on a fast microphone.
struct SlowOpenCase {
  const char* name;
  bool push_to_talk;
  std::vector<bool> while_opening;
  std::vector<bool> after_speech;
};

void PrintTo(const SlowOpenCase& c, std::ostream* os) { *os << c.name; }

struct ShortcutWhileOpening : ShortcutDispatch, ::testing::WithParamInterface<SlowOpenCase> {};

// For push-to-talk, the first press starts the opening, and the release and press that wait behind
// it leave the key down, so recording goes on until the last release. For toggle, the first of
// three presses starts it, the other two cancel out, and the tap after the speech stops it.
TEST_P(ShortcutWhileOpening, RecordsTheSpeechOnce) {
  const SlowOpenCase& c = GetParam();
  set_setting("pushToTalkEnabled", c.push_to_talk);
  std::promise<void> open;
  platform::fake::FakeDeviceScript slow;
  // The microphone does not finish opening until the promise is fulfilled, which holds the
  // recording thread there.
  slow.build_gate = open.get_future().share();
  host->set_devices({slow});
  host->set_default_device(0);

  // Each call must return without waiting for the microphone, or the loop would never get to the
  // line that opens it.
  for (bool pressed : c.while_opening) ASSERT_TRUE(dispatch(pressed));
  open.set_value();
  ASSERT_TRUE(wait_until_recording());
  speak();
  for (bool pressed : c.after_speech) ASSERT_TRUE(dispatch(pressed));

  ASSERT_TRUE(wait_for_jobs(1));
  // Ends the thread first, so no event still queued can change the counts checked below.
  dispatch = nullptr;
  EXPECT_FALSE(manager->is_recording->load());
  ASSERT_EQ(handed_over().size(), 1u);
  EXPECT_EQ(handed_over()[0].recording.samples.size(), 48000u);
  // One opening shows that the waiting events were merged; stopping and starting again would have
  // built a second stream.
  EXPECT_EQ(host->builds().size(), 1u);
  // Nor may the early tap leave behind a short, empty recording of its own.
  EXPECT_TRUE(payloads("transcription-empty").empty());
  EXPECT_TRUE(payloads("recording-error").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutWhileOpening,
    ::testing::Values(SlowOpenCase{"PushToTalkTapThenHold", true, {true, false, true}, {false}},
                      SlowOpenCase{"ToggleThreeTapsThenATap", false, {true, false, true, false, true, false},
                                   {true, false}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talvero::shortcut
