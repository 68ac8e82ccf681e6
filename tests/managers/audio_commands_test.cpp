/*
 * Runs the microphone and recording commands against a scripted audio host and compares their JSON
 * answers. The bodies are called directly with a hand-built context; some return their result and
 * others answer through a responder, and the fixture's helpers give both the same look. State and
 * manager outlive a single call, so a test can change something with one command and see it in the
 * next. The last suite goes below the commands and gives a host straight to the permission status
 * function.
 */
#include "commands/audio_commands.h"

#include <gtest/gtest.h>

#include "managers/microphones.h"
#include "managers/recording_fixture.h"
#include "support/temp_home.h"

namespace talvero::managers::testing {
namespace {

using platform::fake::FakeDeviceScript;
using util::Json;

// The explicit std::string is there because the name field can also hold a failure, as the unnamed
// device in the list test shows.
FakeDeviceScript named(const char* name) {
  FakeDeviceScript device;
  device.name = std::string(name);
  return device;
}

struct AudioCommands : RecordingFixture {
  // Builds a new context for each call around the same state and manager, so what one command
  // changes is seen by the next.
  commands::CommandContext context(commands::CommandArgs args = {}) {
    return commands::CommandContext{"test", app(), "main", state, manager, std::move(args)};
  }
  // For bodies that return their result. A failure is reported without stopping the test, and null
  // is handed back so that the caller has something to compare.
  Json call(commands::CommandResult (*body)(commands::CommandContext&), commands::CommandArgs args = {}) {
    auto c = context(std::move(args));
    auto result = body(c);
    EXPECT_TRUE(result) << result.error();
    return result ? result.value() : Json();
  }
  // A task's body run on the test thread, with what it answered.
  commands::CommandResult run(commands::TaskCommandBody body) {
    // Starts out as a failure, so a body that never answers shows up as "no answer" and cannot
    // pass for a success.
    commands::CommandResult answer = util::fail("no answer");
    // The responder writes into a local variable by reference, and the result is returned right
    // after the call, so the body has to answer before it returns.
    body(context(), framework::Responder([&](bool ok, Json value) {
           if (ok) {
             answer = std::move(value);
           } else {
             // Errors reach the responder as JSON strings; they are turned back into a failed
             // result so that tests can check either outcome the same way.
             answer = util::fail(value.get<std::string>());
           }
         }));
    return answer;
  }
  Json call(commands::TaskCommandBody body) {
    auto result = run(body);
    EXPECT_TRUE(result) << result.error();
    return result ? result.value() : Json();
  }
};

// A device without input ranges is left out and takes up no position. USB is device 3 on the host
// but is listed as "2", and the default flag has to follow it there. A device whose name cannot be
// read stays in the list under a placeholder.
TEST_F(AudioCommands, ListsInputDevicesInOrderWithTextPositions) {
  FakeDeviceScript output_only = named("Speakers");
  output_only.ranges = std::vector<platform::SupportedInputRange>{};
  FakeDeviceScript unnamed;
  unnamed.name = util::fail("gone");
  host->set_devices({named("Built-in"), output_only, unnamed, named("USB")});
  host->set_default_device(3);
  EXPECT_EQ(call(commands::get_available_microphones),
            (Json{{{"id", "0"}, {"index", "0"}, {"name", "Built-in"}, {"isDefault", false}},
                  {{"id", "1"}, {"index", "1"}, {"name", "Unknown microphone"}, {"isDefault", false}},
                  {{"id", "2"}, {"index", "2"}, {"name", "USB"}, {"isDefault", true}}}));

  // A failed enumeration must come back as an error, not as an empty list.
  host->set_enumeration_error("no sound server");
  auto listed = run(commands::get_available_microphones);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "Failed to enumerate microphones: no sound server");
}

TEST_F(AudioCommands, ListShowsAMicrophonePluggedInSinceTheLastList) {
  host->set_devices({named("Built-in")});
  EXPECT_EQ(call(commands::get_available_microphones).size(), 1u);
  host->set_devices({named("Built-in"), named("USB")});
  Json listed = call(commands::get_available_microphones);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1]["name"], "USB");
}

// The selection is kept by name and looked up among the present devices, so "USB" gives position
// "1" while plugged in and null afterwards.
TEST_F(AudioCommands, SelectedMicrophoneIsNullOnceUnplugged) {
  host->set_devices({named("Built-in"), named("USB")});
  manager->selected_microphone.with([](auto& s) { s = "USB"; });
  EXPECT_EQ(call(commands::get_selected_microphone)["id"], "1");
  host->set_devices({named("Built-in")});
  EXPECT_TRUE(call(commands::get_selected_microphone).is_null());
}

TEST_F(AudioCommands, SettingNoMicrophoneClearsManagerAndStore) {
  auto path = talvero::testing::make_temp_dir("store") / "config.json";
  // Points the store at a temporary directory, so that saving writes there and the file's
  // existence can be checked at the end.
  state->store->path.set(path);
  // Sets a selection first; without it the check that the command clears it would pass for
  // nothing.
  manager->selected_microphone.with([](auto& s) { s = "USB"; });
  commands::CommandArgs args;
  args.add("name", std::optional<std::string>());
  EXPECT_TRUE(call(commands::set_system_microphone_name, std::move(args)).is_null());
  EXPECT_FALSE(manager->selected_microphone.with([](auto& s) { return s; }));
  EXPECT_TRUE(state->store->record.get().settings["selectedMicrophone"].is_null());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(AudioCommands, ToggleStartsManuallyAndStops) {
  EXPECT_TRUE(call(commands::toggle_recording).is_null());
  EXPECT_TRUE(manager->is_recording->load());
  EXPECT_TRUE(call(commands::toggle_recording).is_null());
  EXPECT_FALSE(manager->is_recording->load());
  // Exactly one start over both toggles: the second one stops the recording and must not announce
  // another.
  EXPECT_EQ(payloads("recording-started"), std::vector<Json>{"manual"});
  EXPECT_TRUE(call(commands::stop_recording).is_null());  // idle: still null
}

// The refusal comes first and the success second. While the earlier recording is still held in the
// pipeline a retry is turned down; once the pipeline is idle the same command succeeds.
TEST_F(AudioCommands, RetryHandsTheRecordingOverThenIsRefused) {
  std::promise<void> gate;
  // Has to be in place before recording, because it holds the pipeline at its job until the
  // promise is set. That makes the busy state certain instead of a matter of timing.
  pipeline_gate = gate.get_future().share();
  record_for(std::chrono::milliseconds(500));
  auto retried = run(commands::retry_recording);
  ASSERT_FALSE(retried);
  EXPECT_EQ(retried.error(), "Still processing previous recording. Please wait...");
  EXPECT_TRUE(wait_for_jobs(1));
  gate.set_value();
  // Opening the gate only lets the job go on; the retry has to wait until it has finished, or it
  // could be refused again.
  ASSERT_TRUE(wait_until_idle());
  EXPECT_EQ(call(commands::retry_recording), (Json{{"success", true}}));
  EXPECT_EQ(payloads("recording-started").back(), "retry");
}

// `config_error` makes the device's default configuration fail with that text. `expected` holds
// just the status and message; the other two fields are checked by rule.
struct StatusCase {
  const char* name;
  bool has_default;
  std::optional<std::string> config_error;
  Json expected;
};

class MicrophoneStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MicrophoneStatus, FoldsTheDefaultInputIntoAStatus) {
  platform::fake::FakeAudioHost host;
  FakeDeviceScript device;
  if (GetParam().config_error) device.default_config = util::fail(*GetParam().config_error);
  // The device is present in every case. "Missing" therefore means that no default input is set,
  // not that the host has no devices.
  host.set_devices({device});
  host.set_default_device(GetParam().has_default ? std::optional<std::size_t>(0) : std::nullopt);
  Json status = microphone_permission_status(host);
  EXPECT_EQ(status["status"], GetParam().expected["status"]);
  EXPECT_EQ(status["message"], GetParam().expected["message"]);
  // The granted flag must agree with the status word, so it is derived from it here and not
  // repeated in each case.
  EXPECT_EQ(status["granted"], GetParam().expected["status"] == "granted");
  EXPECT_EQ(status["supported"], true);
}

constexpr const char* kDenied =
    "Microphone access is disabled. Allow Talvero to use the microphone in your desktop's privacy settings, then "
    "quit and reopen the app.";

// Denial is recognised from the error text whatever its case: "Permission denied", "DEVICE ACCESS
// DENIED" and "blocked by Privacy rules" all give denied. Other errors give unavailable with the
// error's text added in brackets, where "Stream Busy" must keep its capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, MicrophoneStatus,
    ::testing::Values(
        StatusCase{"Granted", true, std::nullopt, Json{{"status", "granted"}, {"message", ""}}},
        StatusCase{"Missing", false, std::nullopt,
                   Json{{"status", "missing"},
                        {"message",
                         "No microphone is available. Connect or select a microphone in your desktop's sound "
                         "settings, then try again."}}},
        StatusCase{"Denied", true, platform::audio_error::backend_specific("Permission denied"),
                   Json{{"status", "denied"}, {"message", kDenied}}},
        StatusCase{"DeniedUpperCase", true, platform::audio_error::backend_specific("DEVICE ACCESS DENIED"),
                   Json{{"status", "denied"}, {"message", kDenied}}},
        StatusCase{"DeniedByPrivacy", true, platform::audio_error::backend_specific("blocked by Privacy rules"),
                   Json{{"status", "denied"}, {"message", kDenied}}},
        StatusCase{"OtherTextKeepsItsCase", true, platform::audio_error::backend_specific("Stream Busy"),
                   Json{{"status", "unavailable"},
                        {"message",
                         "The selected microphone is not available right now. Check the input device in your "
                         "desktop's sound settings, then try again. (A backend-specific error has occurred: Stream Busy)"}}},
        StatusCase{"Unavailable", true, platform::audio_error::device_not_available(),
                   Json{{"status", "unavailable"},
                        {"message",
                         "The selected microphone is not available right now. Check the input device in your "
                         "desktop's sound settings, then try again. (The requested device is no longer available. For "
                         "example, it has been unplugged.)"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talvero::managers::testing
