/*
 * Checks how dispatch_command claims a call by its name, fills in the managed states and the
 * arguments, and answers errors with exact texts. The dispatch helper builds a call whose
 * responder fulfils a promise, so a test can see both whether the name was claimed and what was
 * answered. Most tests go through an application with both states managed, while one uses a bare
 * handle to see the state errors. The fixture keeps its own pointer to the audio manager and so
 * can compare a command's effect with the very object that was injected.
 */
#include "commands/dispatch_command.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "app/app_state.h"
#include "commands/command_table.h"
#include "framework/app.h"
#include "framework/headless/headless_backend.h"
#include "managers/audio_recording_manager.h"

namespace talvero::commands {
namespace {

using util::Json;

// What the responder was given: on success the value is the command's result, otherwise it is the
// error.
struct Answer {
  bool ok = false;
  Json value;
};

// The two flags are taken right after the dispatch, before anyone waits on the future.
struct Dispatched {
  bool handled = false;
  bool answered_at_once = false;
  std::future<Answer> answer;
};

// The callback shares ownership of the promise, so an answer that comes after this function has
// returned still finds it alive.
Dispatched dispatch(const framework::AppHandle& app, std::string name, framework::InvokePayload payload) {
  auto promise = std::make_shared<std::promise<Answer>>();
  framework::InvokeCall call{std::move(name), std::move(payload), "main", app,
                             framework::Responder([promise](bool ok, Json value) {
                               // A promise takes one value and throws on a second, so a command
                               // must answer its call no more than once.
                               promise->set_value(Answer{ok, std::move(value)});
                             })};
  Dispatched result;
  result.answer = promise->get_future();
  result.handled = dispatch_command(call);
  // The call is passed without a move, which is why its responder can still be asked here.
  result.answered_at_once = call.responder.answered();
  return result;
}

// An application with both states managed; the loop is not needed for the
// bodies used here.
class DispatchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::AppBuilder builder(std::make_shared<framework::headless::HeadlessBackend>(), "test-key");
    builder.manage(std::make_shared<app::AppState>());
    builder.manage(audio_manager_);
    auto built = builder.build(framework::Context{});
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = built.value().handle();
  }

  // Dispatches a call that must be claimed and must fail, and returns its error as text. A value
  // that is no string is dumped, so a wrong kind of answer shows up as a readable mismatch and not
  // as a JSON type exception.
  std::string error_of(std::string name, framework::InvokePayload payload) {
    auto call = dispatch(app_, std::move(name), std::move(payload));
    EXPECT_TRUE(call.handled);
    Answer answer = call.answer.get();
    EXPECT_FALSE(answer.ok);
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  std::shared_ptr<managers::AudioRecordingManager> audio_manager_ =
      std::make_shared<managers::AudioRecordingManager>();
  framework::AppHandle app_;
};

TEST_F(DispatchCommand, LeavesAnUnknownNameUntouched) {
  // Names are matched with their case: the capital G alone makes this differ from get_settings.
  auto call = dispatch(app_, "Get_settings", Json::object());
  EXPECT_FALSE(call.handled);
  EXPECT_FALSE(call.answered_at_once);
}

TEST_F(DispatchCommand, AnswersArgumentErrorsWithTheirExactTexts) {
  EXPECT_EQ(error_of("copy_text", Json::object()),
            "invalid args `text` for command `copy_text`: command copy_text missing required key text");
  // A string that reads like a yes is not converted to a boolean.
  EXPECT_EQ(error_of("set_shortcut_capture_active", Json{{"active", "yes"}}),
            "invalid args `active` for command `set_shortcut_capture_active`: invalid type: string \"yes\", "
            "expected a boolean");
  // A byte vector selects the raw bytes form of the payload, which has no keys to look up, so the
  // text differs from that of a missing key.
  EXPECT_EQ(error_of("copy_text", std::vector<std::uint8_t>{104, 105}),
            "invalid args `text` for command `copy_text`: command copy_text expected a value for key text but "
            "the IPC call used a bytes payload");
  // 1 is a valid byte and 256 is the first value past the range, so the error names the second
  // element.
  EXPECT_EQ(error_of("transcribe_audio", Json{{"audioBytes", {1, 256}}}),
            "invalid args `audioBytes` for command `transcribe_audio`: invalid value: integer `256`, expected an "
            "integer from 0 to 255");
}

TEST_F(DispatchCommand, StopsAtTheFirstFailingArgument) {
  // Both arguments are wrong; only the first is reported.
  EXPECT_EQ(error_of("open_assistant_overlay", Json{{"prompt", 1}, {"answer", 2}}),
            "invalid args `prompt` for command `open_assistant_overlay`: invalid type: integer `1`, expected a "
            "string");
}

TEST_F(DispatchCommand, AnswersAMissingStateBeforeTheArguments) {
  framework::AppHandle bare;  // no state is managed
  // The number 5 would be a wrong name as well, but the state is looked up first and its error is
  // the one reported.
  auto call = dispatch(bare, "set_system_microphone_name", Json{{"name", 5}});
  ASSERT_TRUE(call.handled);
  Answer answer = call.answer.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "state not managed for field `state` on command `set_system_microphone_name`. You must "
                          "call `.manage()` before using this command");

  auto audio_call = dispatch(bare, "get_recording_state", Json::object());
  EXPECT_EQ(audio_call.answer.get().value,
            "state not managed for field `audioManager` on command `get_recording_state`. You must call "
            "`.manage()` before using this command");
}

TEST_F(DispatchCommand, InjectsTheManagedStateWhateverThePayloadHolds) {
  // The payload holds keys named like the injected parameters, with values of the wrong type. They
  // must be ignored, as must the unknown key.
  auto call = dispatch(app_, "set_shortcut_capture_active",
                       Json{{"active", true}, {"audioManager", "not a manager"}, {"state", 7}, {"extra", 1}});
  ASSERT_TRUE(call.handled);
  Answer answer = call.answer.get();
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, Json({{"success", true}}));
  EXPECT_TRUE(audio_manager_->shortcut_capture_active.load());

  // The flag is set directly, without a recording, to show that the command reads the injected
  // manager and not the payload's false.
  audio_manager_->is_recording->store(true);
  EXPECT_EQ(dispatch(app_, "get_recording_state", Json{{"audioManager", false}}).answer.get().value, Json(true));
}

}  // namespace
}  // namespace talvero::commands
