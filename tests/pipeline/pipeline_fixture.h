/*
 * Builds a whole application around the pipeline, so that a test can arrange settings and answers,
 * run a job and read back what happened. context() hands the harness's own shared cells and fakes
 * to the pipeline, and job() supplies the recording. Afterwards events(), history() and the public
 * fakes show the result. The scripted engine sits behind the loader given to the transcriber, so
 * its reply can still change after set-up. The backend has to exist and its address has to be in
 * the environment before the app starts; the member order and the constructor see to that.
 */
#pragma once
// A headless application for pipeline runs: the fake backend (API_BASE_URL),
// a signed-in store saved to a temporary home, the overlay, a scripted local
// engine, a fake clipboard and key sender, and a page on the main window
// that sees every event, the overlay's included, in the order they were sent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_event_sink.h"
#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "managers/recording_services.h"
#include "overlay/assistant_answer.h"
#include "overlay/overlay_context.h"
#include "pipeline/pipeline_context.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_key_sender.h"
#include "platform/fake/fake_paste_scout.h"
#include "speech/local_transcriber.h"
#include "speech/model_folders.h"
#include "support/fake_backend/fake_backend.h"
#include "util/json.h"

namespace talvero::pipeline::testing {

using util::Json;

// The local engine's answer for the next runs: a transcript or an error.
class ScriptedEngine {
 public:
  // The reply stays in force until the next answer() or fail(): a run returns a copy and does not
  // use it up.
  void answer(std::string text) {
    std::lock_guard lock(mutex_);
    reply_ = speech::EngineResult<std::string>(std::move(text));
  }
  void fail(std::string text) {
    std::lock_guard lock(mutex_);
    reply_ = speech::EngineResult<std::string>(speech::EngineError::inference(std::move(text)));
  }
  int runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  // Runs `action` at the start of each later run (none: nothing).
  void while_running(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
  }

  // The loader keeps a raw pointer to this object, so the ScriptedEngine must outlive the loader
  // and the engines it makes. It ignores the kind and the folder and does not fail, so a scripted
  // error shows up in transcribe(), not while loading.
  speech::EngineLoader loader() {
    return [this](speech::EngineKind, const std::filesystem::path&)
               -> speech::EngineResult<std::unique_ptr<speech::LocalEngine>> {
      return std::unique_ptr<speech::LocalEngine>(std::make_unique<Engine>(this));
    };
  }

 private:
  // Holds nothing but its owner, so engines from the same loader share one reply, one action and
  // one run count.
  class Engine final : public speech::LocalEngine {
   public:
    explicit Engine(ScriptedEngine* owner) : owner_(owner) {}
    speech::EngineResult<std::string> transcribe(std::span<const float>, const std::string&) override {
      std::function<void()> action;
      {
        std::lock_guard lock(owner_->mutex_);
        // The action is copied out and called without the lock. The mutex is not recursive, so an
        // action that calls answer(), fail() or runs() under it would lock it twice.
        action = owner_->action_;
      }
      if (action) action();
      // The reply is read after the action, so an action can still change what this very run
      // returns. A run that is still inside its action is not counted yet.
      std::lock_guard lock(owner_->mutex_);
      ++owner_->runs_;
      return owner_->reply_;
    }

   private:
    ScriptedEngine* owner_;
  };

  std::mutex mutex_;
  // Until a test scripts something, a run succeeds with an empty transcript.
  speech::EngineResult<std::string> reply_{std::string()};
  int runs_ = 0;
  std::function<void()> action_;
};

class PipelineHarness {
 public:
  PipelineHarness() {
    // The variable belongs to the whole process, so two harnesses alive at once would overwrite
    // each other's address. The 1 replaces a value that is already there.
    setenv("API_BASE_URL", backend.base_url().c_str(), 1);
    test_app.builder.manage(overlay);
    test_app.start();
    page = std::make_unique<framework::headless::FakePage>(test_app.backend, "main");
    auto data_dir = app().app_data_dir();
    EXPECT_TRUE(data_dir);
    // EXPECT_TRUE records a failure but lets set-up go on, and ASSERT_TRUE cannot be used in a
    // constructor. The fallback gives the later steps a usable folder.
    app_data = data_dir.value_or(std::filesystem::temp_directory_path());
    std::filesystem::create_directories(app_data);
    store->path.set(app_data / "config.json");
    sign_in();
    // Backup is off unless a test turns it on; otherwise a finished dictation would add a request
    // to the lists that tests compare.
    set_setting("/cloudBackupEnabled", false);
    // Needs app_data, so it comes after the folder is known. With the files in place, local runs
    // and local fallbacks reach the scripted engine.
    install_local_model();
  }
  ~PipelineHarness() {
    // The app stops while the members it may still use are alive; they are destroyed only after
    // this body.
    test_app.stop(0);
    unsetenv("API_BASE_URL");
  }

  framework::AppHandle app() { return test_app.handle(); }

  // Copies the pointers at the moment of the call, so a replaced key_sender counts only if it was
  // set before. Several contexts from one harness share the store, session and clipboard, which
  // lets a test run jobs one after another.
  PipelineContext context() {
    PipelineContext made;
    made.app = app();
    made.store = store;
    made.session = session;
    made.clipboard = clipboard;
    made.keys = key_sender;
    made.paste_scout = paste_scout;
    made.local_transcriber = transcriber;
    made.account.emit_event = framework::app_event_sink(app());
    made.account.clock = test_app.backend->manual_clock();
    return made;
  }

  // Signed in and online, with an access token that needs no refresh.
  void sign_in() {
    store->record.with([](store::StoredAppData& record) {
      record.cached_auth_state = Json{{"authenticated", true}, {"offline", false}, {"needsOnboarding", false}};
    });
    session->access_token.set(backend::AccessTokenCache{"tok", 4102444800000});  // 2100-01-01
  }
  void go_offline() {
    // Dereferences the sign-in state, so sign_in() must have run; the constructor does that. The
    // access token stays as it is.
    store->record.with([](store::StoredAppData& record) { (*record.cached_auth_state)["offline"] = true; });
  }
  void set_setting(const std::string& pointer, Json value) {
    // A JSON pointer creates missing parents: "/aiCleanup/enabled" on settings without "aiCleanup"
    // adds that object first. The pointer has to begin with a slash.
    store->record.with([&](store::StoredAppData& record) { record.settings[Json::json_pointer(pointer)] = value; });
  }
  void install_local_model() {
    auto folder = app_data / speech::kParakeetModelLocation.models_folder / speech::kParakeetModelLocation.dir_name;
    std::filesystem::create_directories(folder);
    // One byte for each file is enough, because the scripted loader does not open them; only their
    // presence counts.
    for (auto name : speech::kParakeetModelLocation.required_files) std::ofstream(folder / name) << "x";
  }
  void remove_local_model() {
    std::filesystem::remove_all(app_data / speech::kParakeetModelLocation.models_folder);
  }
  // Follow-up mode as an answer card leaves it; `with_card` false: the card was closed meanwhile.
  void enter_follow_up(bool with_card) {
    overlay->set_follow_up(true);
    if (with_card) {
      // The expected card event in the processing tests spells out these values, "q", "a", no
      // transcription and no reset, so both places change together.
      overlay->store_last_answer(overlay::assistant_answer_payload("q", "a", std::nullopt, false));
    }
  }

  // A job as the stop hands it over: one second of speech-like audio at 16 kHz.
  managers::ProcessingJob job(std::uint32_t recording_id = 1, std::string trigger = "shortcut",
                              float amplitude = 0.1f) {
    managers::ProcessingJob made;
    made.app = app().weak();
    // Every sample has the same level. The default of 0.1 gets past the silence gate, and 0 is
    // stopped by it.
    made.recording.samples.assign(16000, amplitude);
    made.recording.microphone_name = "Desk Mic";
    made.recording.sample_rate = 16000;
    made.trigger = std::move(trigger);
    made.recording_id = recording_id;
    // Shared by the jobs of one harness, which is how a repeated recording id is noticed; the
    // conversation, screenshot and processing flag are new for each job.
    made.last_inserted_id = last_inserted_id;
    made.conversation = std::make_shared<util::Cell<std::vector<managers::ConversationMessage>>>();
    made.screenshot = std::make_shared<util::Cell<std::optional<managers::ScreenshotContext>>>();
    made.front_app = managers::FrontAppContext{"Editor", "notes.txt"};
    made.is_processing = std::make_shared<std::atomic<bool>>(true);
    return made;
  }

  // Every event the page received, as "name payload".
  std::vector<std::string> events() {
    // Delivers what is still queued, so the list is complete up to now. Earlier events stay in it,
    // so a second call returns them again.
    test_app.backend->drain();
    std::vector<std::string> lines;
    for (const auto& received : page->received_events()) {
      lines.push_back(received.event + " " + util::to_json_text(received.payload));
    }
    return lines;
  }

  Json history() {
    return store->record.with([](store::StoredAppData& record) { return Json(record.transcription_history); });
  }

  // Members are built from top to bottom and destroyed in reverse, so the fake server outlives the
  // app. The scout needs the clipboard and the transcriber needs the engine, so each must stay
  // below what it uses.
  talvero::testing::FakeBackend backend;
  framework::testing::TestApp test_app;
  std::shared_ptr<overlay::OverlayContext> overlay = std::make_shared<overlay::OverlayContext>();
  std::shared_ptr<store::StoreCells> store = std::make_shared<store::StoreCells>();
  std::shared_ptr<backend::SessionCells> session = std::make_shared<backend::SessionCells>();
  std::shared_ptr<platform::fake::FakeClipboard> clipboard = std::make_shared<platform::fake::FakeClipboard>();
  // Kept with its own type for scripting and checks. If a test replaces key_sender, this one stays
  // in place and records nothing.
  std::shared_ptr<platform::fake::FakeKeySender> keys = std::make_shared<platform::fake::FakeKeySender>();
  std::shared_ptr<platform::KeySender> key_sender = keys;  // what the pipeline is given
  std::shared_ptr<platform::fake::FakePasteScout> scout = std::make_shared<platform::fake::FakePasteScout>(clipboard);
  std::shared_ptr<platform::PasteScout> paste_scout = scout;  // what the pipeline is given
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::shared_ptr<speech::LocalTranscriber> transcriber =
      std::make_shared<speech::LocalTranscriber>(engine->loader());
  std::shared_ptr<std::atomic<std::uint32_t>> last_inserted_id = std::make_shared<std::atomic<std::uint32_t>>(0);
  std::unique_ptr<framework::headless::FakePage> page;
  std::filesystem::path app_data;
};

}  // namespace talvero::pipeline::testing
