// Dictations from the fake microphone through start, stop and the pipeline
// the setup hook wires, to the fake clipboard and key sender.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/fake_microphone_harness.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_key_sender.h"
#include "support/wait_for.h"

namespace talvero::testing {
namespace {

// Each test runs one whole dictation with dictate() and then reads what it left behind: the page's
// events, the posted keys, the clipboard and the stored history.
class DictationRun : public FakeMicrophoneHarness {
 protected:
  // The text "before" stands for what the user had copied earlier. A pasted dictation has to bring
  // it back; a manual one replaces it.
  void SetUp() override {
    AppHarness::SetUp();
    start_for_cloud_dictation();
    clipboard->set_text("before");
  }

  // Records one second of speech-like audio and stops.
  void dictate(managers::TriggerSource trigger) {
    // A failed ASSERT here leaves this helper but not the calling test, which then goes on and
    // fails at its own checks.
    ASSERT_TRUE(managers::start_recording_session(app.handle(), *audio_manager, trigger));
    auto stream = host->last_stream();
    ASSERT_TRUE(stream);
    stream->deliver_f32(std::vector<float>(4800, 0.1f));
    // The recording services read this manual clock, so the recorded second passes by this call
    // and not by real time.
    app.backend->manual_clock()->advance(std::chrono::seconds(1));
    auto stopped = managers::stop_recording_session(app.handle(), *audio_manager);
    ASSERT_TRUE(stopped);
    // Stopping does not wait for the transcription, so the test holds here until the processing
    // flag drops. Without this the checks would race the pipeline.
    ASSERT_TRUE(wait_until_idle());
  }

  bool wait_until_idle() {
    return talvero::testing::wait_for([&] { return !audio_manager->is_processing->load(); });
  }

  // The events from `recording-stopped` on, as "name payload", without the
  // level meter's (its last reading may land after the stop).
  std::vector<std::string> events_after_stop() {
    // Events still queued have to reach the page before its list is read.
    app.backend->drain();
    std::vector<std::string> lines;
    bool stopped = false;
    for (const auto& e : page->received_events()) {
      // The flag stays set once it is raised, and it is raised before the test below, so
      // "recording-stopped" is itself the first line returned.
      stopped = stopped || e.event == "recording-stopped";
      if (stopped && e.event != "mic-level") lines.push_back(e.event + " " + util::to_json_text(e.payload));
    }
    return lines;
  }

  std::vector<Json> history() const {
    return state->store->record.with([](const store::StoredAppData& record) { return record.transcription_history.items(); });
  }
};

TEST_F(DictationRun, ShortcutDictationIsPastedAndTheClipboardComesBack) {
  // The spaces around the answer show the trimming: the event and the history hold "Hello there.",
  // while the pasted text gets one space at its end.
  backend.answer("POST", "/cloud/transcriptions", FakeAnswer(200, R"({"text":" Hello there. ","model":"w"})"));
  dictate(managers::TriggerSource::Shortcut);

  EXPECT_EQ(events_after_stop(),
            (std::vector<std::string>{"recording-stopped null", "transcription-started null",
                                      "show-overlay \"transcribing\"", "transcription-completed \"Hello there.\"",
                                      "text-inserted null", "hide-overlay null"}));
  auto upload = backend.requests_to("POST", "/cloud/transcriptions");
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_EQ(upload[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(keys->posted(), (std::vector<std::string>{"open", "press Modifier", "click V", "release Modifier"}));
  EXPECT_EQ(clipboard->text(), "Hello there. ");
  // The user's text is put back once the application has taken the pasted one.
  clipboard->hand_out();
  // Backend time moves by hand, so the restore cannot happen before this step.
  app.backend->advance_time(std::chrono::milliseconds(100));
  app.backend->drain();
  EXPECT_EQ(clipboard->text(), "before");
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0]["text"], "Hello there.");
}

TEST_F(DictationRun, ManualDictationIsCopiedNotPasted) {
  // "Copy this." has 10 characters, the number in the copied message. Unlike the pasted text, it
  // reaches the clipboard without a space added.
  backend.answer("POST", "/cloud/transcriptions", FakeAnswer(200, R"({"text":"Copy this.","model":"w"})"));
  dictate(managers::TriggerSource::Manual);

  EXPECT_EQ(events_after_stop(),
            (std::vector<std::string>{"recording-stopped null", "transcription-started null",
                                      "show-overlay \"transcribing\"", "transcription-completed \"Copy this.\"",
                                      R"(text-copied-to-clipboard {"message":"10 characters copied"})",
                                      "hide-overlay null"}));
  EXPECT_TRUE(keys->posted().empty());
  EXPECT_EQ(clipboard->text(), "Copy this.");
}

}  // namespace
}  // namespace talvero::testing
