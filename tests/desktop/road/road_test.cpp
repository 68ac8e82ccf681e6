// The whole dictation road of the built application on a private desktop:
// capture from a real (virtual) microphone, the silence gate, recognition in
// the cloud and locally, the wake phrase, paste into another process and the
// history backup, driven by keys as a user presses them.

#include <regex>
#include <thread>

#include "desktop/road/road_fixture.h"
#include "speech/speech_test_support.h"

namespace talvero::testing {

namespace {

using std::chrono::milliseconds;
using util::Json;

FakeAnswer transcript(const std::string& text) {
  return FakeAnswer(200, Json{{"text", text}, {"model", "whisper-large-v3-turbo"}}.dump());
}

const RecordedPart* part_named(const RecordedRequest& request, const std::string& name) {
  for (const auto& part : request.parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

}  // namespace

class Road : public RoadFixture {};

TEST_F(Road, CloudDictationHeldOnRightControlIsPastedAndBackedUp) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Dictated through the cloud."));
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) { settings["transcriptionMode"] = "remote"; }));

  ASSERT_NO_FATAL_FAILURE(dictate_holding_right_control(speech_wav()));

  ASSERT_TRUE(wait_for_field("Dictated through the cloud. ")) << helper->output();
  auto uploads = backend.requests_to("POST", "/cloud/transcriptions");
  ASSERT_EQ(uploads.size(), 1u);
  const RecordedPart* file = part_named(uploads[0], "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "recording.wav");
  EXPECT_EQ(file->content.substr(0, 4), "RIFF");
  const RecordedPart* type = part_named(uploads[0], "mimeType");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->content, "audio/wav");

  // Backup is on in the store: the history item goes to the backend too.
  auto backup = [&] { return backend.requests_to("POST", "/cloud/transcription-history"); };
  ASSERT_TRUE(eventually([&] { return !backup().empty(); })) << "no history backup";
  ASSERT_EQ(backup().size(), 1u);
  Json items = Json::parse(backup()[0].body)["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["text"], "Dictated through the cloud.");
  EXPECT_EQ(items[0]["kind"], "transcription");
}

TEST_F(Road, LocalModelTurnsTheAudioCodeIntoPastedText) {
  // The cloud is a failure here, so only the local engine can give the text.
  backend.answer("POST", "/cloud/transcriptions", FakeAnswer(500, R"({"error":"not here"})"));
  const auto model = data_dir() / "parakeet-models" / "parakeet-tdt-0.6b-v3-int8";
  std::filesystem::remove_all(model);
  std::filesystem::create_directories(model.parent_path());
  std::filesystem::copy(speech::testing::parakeet_models(), model, std::filesystem::copy_options::recursive);
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) {
    settings["transcriptionMode"] = "local";
    settings["sttEngine"] = "parakeet";
  }));

  ASSERT_NO_FATAL_FAILURE(dictate_holding_right_control(hello_world_wav()));

  ASSERT_TRUE(wait_for_field("hello, world ")) << helper->output();
  EXPECT_TRUE(wait_for_app_line("[transcription-summary] Provider: LocalModel", milliseconds(5000)));
  EXPECT_TRUE(backend.requests_to("POST", "/cloud/transcriptions").empty());
}

TEST_F(Road, ToggleModeStartsAndStopsOnPressesAndTakesASecondRunAtOnce) {
  backend.answer_in_turn("POST", "/cloud/transcriptions", {transcript("First run."), transcript("Second run.")});
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) {
    settings["transcriptionMode"] = "remote";
    settings["pushToTalkEnabled"] = false;
  }));

  // The first press may come before the shortcut is registered.
  bool started = false;
  for (int attempt = 0; attempt < 20 && !started; ++attempt) {
    desktop->tap(kRightControlKeycode);
    started = wait_for_overlay(true, milliseconds(3000));
  }
  ASSERT_TRUE(started) << "a press of Right Control never started a recording";
  ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
  hold_past_the_end();
  desktop->tap(kRightControlKeycode);
  ASSERT_TRUE(wait_for_field("First run. ")) << helper->output();

  // Again as soon as the pill is gone: the job hides the overlay as its last
  // step and the panel goes 300 ms later, so the first job is over and this
  // start must not be refused as "still processing".
  ASSERT_TRUE(wait_for_overlay(false)) << "the overlay never hid after the first run";
  desktop->tap(kRightControlKeycode);
  ASSERT_TRUE(wait_for_overlay(true, milliseconds(3000))) << "the second press did not start a recording";
  ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
  hold_past_the_end();
  desktop->tap(kRightControlKeycode);
  ASSERT_TRUE(wait_for_field("First run. Second run. ")) << helper->output();
}

// A shortcut whose key is still held when the text is pasted: the key's
// grab would take the posted paste keys, so it is ended first, and the key's
// release must not reach the window afterwards without its press.
class RoadHeldShortcut : public RoadFixture {
 protected:
  static constexpr unsigned kKeyA = 38, kKeyK = 45, kKeyZ = 52, kLeftControl = 37, kLeftShift = 50;

  // Presses `keys` in order until a recording shows; false (keys released)
  // when none started one. The first presses may come before the shortcut
  // is registered.
  bool press_until_recording(const std::vector<unsigned>& keys) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (!wait_for_overlay(false)) return false;
      for (unsigned key : keys) desktop->press(key);
      if (wait_for_overlay(true, milliseconds(3000))) return true;
      release(keys);
    }
    return false;
  }
  void release(const std::vector<unsigned>& keys) {
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) desktop->release(*key);
  }

  // The window's lines of `keycode` ("key:press:38:none" and the like):
  // none may arrive, the key's release alone would be a stray key.
  std::vector<std::string> lines_of(unsigned keycode) {
    const std::string code = ":" + std::to_string(keycode) + ":";
    std::vector<std::string> found;
    for (const auto& line : helper->lines()) {
      if (line.starts_with("key:") && line.find(code) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  // Types Z until the window reports its release: every key event sent
  // before it has been delivered by then (a release that was going to
  // reach the window has).
  bool typed_through() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      desktop->tap(kKeyZ);
      if (helper->wait_for_line([](const std::string& line) { return line.starts_with("key:release:52:"); },
                                milliseconds(2000)))
        return true;
    }
    return false;
  }
};

TEST_F(RoadHeldShortcut, FnAWithRightControlReleasedFirstPastesWhileAIsHeld) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Held on A."));
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) {
    settings["transcriptionMode"] = "remote";
    settings["shortcut"] = "Fn+A";
  }));

  ASSERT_TRUE(press_until_recording({kRightControlKeycode, kKeyA})) << "Right Control+A never started a recording";
  ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
  hold_past_the_end();
  // The recording stops on the modifier's release; A stays down meanwhile.
  desktop->release(kRightControlKeycode);
  ASSERT_TRUE(wait_for_field("Held on A. ")) << helper->output();
  desktop->release(kKeyA);

  ASSERT_TRUE(typed_through()) << helper->output();
  EXPECT_EQ(lines_of(kKeyA), std::vector<std::string>{}) << helper->output();
}

TEST_F(RoadHeldShortcut, ToggleStoppedByAHeldControlShiftKPastesWithoutTypingK) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Stopped on K."));
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) {
    settings["transcriptionMode"] = "remote";
    settings["shortcut"] = "Control+Shift+K";
    settings["pushToTalkEnabled"] = false;
  }));
  const std::vector<unsigned> shortcut{kLeftControl, kLeftShift, kKeyK};

  ASSERT_TRUE(press_until_recording(shortcut)) << "Control+Shift+K never started a recording";
  release(shortcut);
  ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
  hold_past_the_end();
  // The stopping press stays down, all three keys, until the text is in:
  // the held Shift must not turn the paste into Control+Shift+V.
  for (unsigned key : shortcut) desktop->press(key);
  ASSERT_TRUE(wait_for_field("Stopped on K. ")) << helper->output();
  release(shortcut);

  ASSERT_TRUE(typed_through()) << helper->output();
  EXPECT_EQ(lines_of(kKeyK), std::vector<std::string>{}) << helper->output();
}

// Push-to-talk on Control+Shift+K, let go of K first and of Control+Shift
// 2.5 s later (a natural way to let go of a three-key chord): the text is
// pasted meanwhile, into a text field and into a terminal, and no new
// recording starts.
TEST_F(RoadHeldShortcut, ControlShiftHeldAfterKPastesIntoAFieldAndATerminal) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Held after K."));
  ASSERT_NO_FATAL_FAILURE(write_store([](Json& settings) {
    settings["transcriptionMode"] = "remote";
    settings["shortcut"] = "Control+Shift+K";
  }));
  ASSERT_NO_FATAL_FAILURE(start_app());
  for (const char* wm_class : {"", "org.wezfurlong.wezterm,org.wezfurlong.wezterm"}) {
    SCOPED_TRACE(*wm_class ? wm_class : "text field");
    helper.reset();
    ASSERT_NO_FATAL_FAILURE(start_helper(wm_class));
    const std::vector<unsigned> shortcut{kLeftControl, kLeftShift, kKeyK};
    ASSERT_TRUE(press_until_recording(shortcut)) << "Control+Shift+K never started a recording";
    ASSERT_NO_FATAL_FAILURE(play(speech_wav()));
    hold_past_the_end();
    const auto let_go = std::chrono::steady_clock::now() + milliseconds(2500);
    desktop->release(kKeyK);
    const auto pasted = helper->wait_for_line(
        [](const std::string& line) { return line.starts_with("key:press:55:"); }, kDeadline);
    ASSERT_TRUE(pasted) << helper->output();
    EXPECT_EQ(*pasted, *wm_class ? "key:press:55:control+shift" : "key:press:55:control") << helper->output();
    if (!*wm_class) {
      EXPECT_TRUE(wait_for_field("Held after K. ")) << helper->output();
    }
    std::this_thread::sleep_until(let_go);  // the user's hold, not a wait for the application
    EXPECT_FALSE(overlay_viewable()) << "the held modifiers started another recording";
    desktop->release(kLeftShift);
    desktop->release(kLeftControl);
    ASSERT_TRUE(wait_for_overlay(false));
  }
}

// Terminals of today's desktops, known by the WM_CLASS they set, are sent
// their own paste chord: Control+Shift+V, never Control+V (which a shell
// takes as "insert the next character literally").
TEST_F(RoadHeldShortcut, TerminalsByTheirWmClassGetControlShiftV) {
  backend.answer("POST", "/cloud/transcriptions", transcript("To a terminal."));
  ASSERT_NO_FATAL_FAILURE(write_store([](Json& settings) { settings["transcriptionMode"] = "remote"; }));
  ASSERT_NO_FATAL_FAILURE(start_app());
  const char* const terminals[] = {
      "kgx,org.gnome.Console",                         // GNOME Console
      "org.gnome.Ptyxis,org.gnome.Ptyxis",             // Ptyxis
      "org.wezfurlong.wezterm,org.wezfurlong.wezterm",  // WezTerm
      "st-256color,St",                                // st
  };
  for (const char* wm_class : terminals) {
    SCOPED_TRACE(wm_class);
    helper.reset();
    ASSERT_NO_FATAL_FAILURE(start_helper(wm_class));
    ASSERT_NO_FATAL_FAILURE(dictate_holding_right_control(speech_wav()));
    auto pasted = helper->wait_for_line(
        [](const std::string& line) { return line.starts_with("key:press:55:"); }, kDeadline);
    ASSERT_TRUE(pasted) << helper->output();
    EXPECT_EQ(*pasted, "key:press:55:control+shift") << helper->output();
  }
}

TEST_F(Road, WakePhraseQuestionShowsTheAnswerCardAndEscapeClosesIt) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Hey Orvel, what is two plus two?"));
  backend.answer("POST", "/cloud/assistant", FakeAnswer(200, R"({"answer":"Four."})"));
  ASSERT_NO_FATAL_FAILURE(start_for_dictation([](Json& settings) { settings["transcriptionMode"] = "remote"; }));

  ASSERT_NO_FATAL_FAILURE(dictate_holding_right_control(speech_wav()));

  auto card_shown = [&] {
    auto box = desktop->viewable_window(kOverlayTitle);
    return box && box->width == 520 && box->height == 336;
  };
  ASSERT_TRUE(eventually(card_shown)) << "the answer card (520x336) never showed";
  auto asked = backend.requests_to("POST", "/cloud/assistant");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(Json::parse(asked[0].body)["prompt"].get<std::string>().find("two plus two"), std::string::npos);

  desktop->tap(kEscapeKeycode);
  EXPECT_TRUE(wait_for_overlay(false)) << "Escape did not close the card";
  // A question is answered, never typed.
  for (const auto& line : helper->lines()) EXPECT_FALSE(line.starts_with("text:")) << line;
}

// The recording self-test of a signed-in start, with speech playing into the
// microphone all through its hold: it records, sees the levels move, ends 0.
TEST_F(Road, SignedInSelfTestRecordsSpeechAndExitsZero) {
  backend.answer("POST", "/cloud/transcriptions", transcript("Self-test words."));
  ASSERT_NO_FATAL_FAILURE(write_store([](Json& settings) { settings["transcriptionMode"] = "remote"; }));
  auto speaker =
      ChildProcess::start({"sh", "-c", std::string("while ") + kPlayer + " \"$0\"; do :; done", speech_wav().string()});
  ASSERT_NE(speaker, nullptr);
  ASSERT_NO_FATAL_FAILURE(start_app({{"TLV_SELF_TEST_RECORDING", "1"}, {"CI", "true"}}, false));

  auto status = app->wait_for_exit(kDeadline);
  ASSERT_TRUE(status.has_value()) << "the self-test did not end the application";
  EXPECT_EQ(*status, 0);
  speaker->finish();
  const std::string output = app->finish();
  std::smatch levels;
  ASSERT_TRUE(std::regex_search(output, levels,
                                std::regex(R"(\[self-test\] mic level events=(\d+) nonzero=(\d+) max=([0-9.]+))")))
      << output;
  EXPECT_GT(std::stoul(levels[2]), 0u);
  EXPECT_GT(std::stod(levels[3]), 0.0);
  EXPECT_TRUE(std::regex_search(output, std::regex(R"(\[self-test\] recording stopped samples=[1-9]\d* )")))
      << output;
}

// The self-test with speech going into the headset's microphone alone and
// `chosen` selected: its output.
class RoadChosenMicrophone : public RoadFixture {
 protected:
  std::string self_test_output(const char* chosen) {
    backend.answer("POST", "/cloud/transcriptions", transcript("Self-test words."));
    write_store([&](Json& settings) {
      settings["transcriptionMode"] = "remote";
      settings["selectedMicrophone"] = chosen;
    });
    auto speaker = ChildProcess::start(
        {"sh", "-c", std::string("while ") + kPlayer + " -d headset_sink \"$0\"; do :; done", speech_wav().string()});
    EXPECT_NE(speaker, nullptr);
    start_app({{"TLV_SELF_TEST_RECORDING", "1"}, {"CI", "true"}}, false);
    if (!app) return "";
    auto status = app->wait_for_exit(kDeadline);
    EXPECT_EQ(status, std::optional<int>(0)) << "the self-test did not end the application with 0";
    if (speaker) speaker->finish();
    return app->finish();
  }

  // The count of level frames with sound, from the self-test's line.
  static unsigned long nonzero_levels(const std::string& output) {
    std::smatch levels;
    if (!std::regex_search(output, levels, std::regex(R"(\[self-test\] mic level events=\d+ nonzero=(\d+) )")))
      return 0;
    return std::stoul(levels[1]);
  }
};

// The microphone chosen by the name the desktop shows is recorded and named.
TEST_F(RoadChosenMicrophone, SelfTestRecordsTheChosenMicrophoneAndNamesIt) {
  const std::string output = self_test_output("USB Headset Microphone");
  EXPECT_NE(output.find(" mic=USB Headset Microphone\n"), std::string::npos) << output;
  EXPECT_GT(nonzero_levels(output), 0u) << output;
}

// The other microphone hears nothing of what plays into the headset.
TEST_F(RoadChosenMicrophone, SelfTestOfTheOtherMicrophoneStaysSilent) {
  const std::string output = self_test_output("Studio Microphone");
  EXPECT_NE(output.find(" mic=Studio Microphone\n"), std::string::npos) << output;
  EXPECT_NE(output.find("[self-test] mic level events="), std::string::npos) << output;
  EXPECT_EQ(nonzero_levels(output), 0u) << output;
}

}  // namespace talvero::testing
