#include "shortcut/shortcut_event.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "managers/recording_fixture.h"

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
  bool recording;
  bool pressed;
  const char* keys_event;  // the `type` sent, or nullptr for none
  Action action;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

struct ShortcutEventTest : RecordingFixture, ::testing::WithParamInterface<EventCase> {};

TEST_P(ShortcutEventTest, PressOrRelease) {
  const EventCase& c = GetParam();
  set_setting("shortcut", c.shortcut);
  set_setting("pushToTalkEnabled", c.push_to_talk);
  if (c.recording) {
    ASSERT_TRUE(start(managers::TriggerSource::Manual));
  }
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
    EXPECT_TRUE(sent.empty());
  }
  EXPECT_EQ(started, c.action == Action::Start);
  EXPECT_EQ(stopped, c.action == Action::Stop);
  EXPECT_EQ(manager->is_recording->load(), c.action == Action::Start || (c.recording && c.action != Action::Stop));

  manager->is_processing->store(false);
  if (stopped) {
    EXPECT_TRUE(wait_until_idle());
  }
}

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

}  // namespace
}  // namespace talvero::shortcut
