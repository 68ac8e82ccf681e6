/*
 * Checks local transcription from the settings down to the engine. transcribe_locally checks the
 * recording and the model folder, picks the engine and hands a job to LocalTranscriber, whose
 * worker loads engines through the given loader and keeps them for later jobs. FakeEngines
 * provides a loader that counts loads and living engines and fails on demand; its state is shared
 * between the test and the worker. The last test runs the real engines through the same path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "speech/local_transcriber.h"
#include "speech/model_folders.h"
#include "speech/transcribe_locally.h"
#include "speech_test_support.h"
#include "support/temp_home.h"

namespace talvero::speech {
namespace {

namespace fs = std::filesystem;
using util::Json;

// A scriptable engine loader: counts loads per kind and engines alive, can
// fail a load, and hands out engines that answer "<kind>:<samples>", throw,
// or hold their run until released.
struct FakeEngines {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<EngineKind, int> loads;
  int alive = 0;
  // This and the two throw flags work once: the load or run that meets one clears it, so the job
  // after it succeeds again.
  bool fail_next_load = false;
  bool throw_on_next_load = false;
  bool throw_on_next_run = false;
  // Unlike the flags above, this stays in force until release_runs().
  bool hold_runs = false;
  int held = 0;  // runs waiting for the release

  int alive_count() {
    std::lock_guard lock(mutex);
    return alive;
  }
  // Returns once a run is inside the engine. hold_runs must be set beforehand: a run that is not
  // held raises and lowers held under one lock, so the waiter would not see it and would wait
  // forever.
  void wait_until_held() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return held > 0; });
  }
  void release_runs() {
    std::lock_guard lock(mutex);
    hold_runs = false;
    changed.notify_all();
  }

  int load_count(EngineKind kind) {
    std::lock_guard lock(mutex);
    // Indexing adds a zero for a kind not seen yet, so an engine that was never loaded counts 0.
    return loads[kind];
  }

  // The loader and the engines it makes keep a pointer to this object, so it must outlive the
  // transcriber that uses them.
  EngineLoader loader() {
    return [this](EngineKind kind, const fs::path&) -> EngineResult<std::unique_ptr<LocalEngine>> {
      std::lock_guard lock(mutex);
      if (std::exchange(throw_on_next_load, false)) throw std::runtime_error("load blew up");
      if (std::exchange(fail_next_load, false)) return EngineError::inference("load failed");
      // Reached only by a load that succeeds; a failed or throwing one is not counted.
      ++loads[kind];
      return std::unique_ptr<LocalEngine>(std::make_unique<Engine>(this, kind));
    };
  }

  class Engine final : public LocalEngine {
   public:
    // Takes no lock, because the loader already holds the mutex while it makes the engine. The
    // destructor runs outside the loader and locks for itself.
    Engine(FakeEngines* owner, EngineKind kind) : owner_(owner), kind_(kind) { ++owner_->alive; }
    ~Engine() override {
      std::lock_guard lock(owner_->mutex);
      --owner_->alive;
    }
    EngineResult<std::string> transcribe(std::span<const float> samples, const std::string& language) override {
      {
        std::unique_lock lock(owner_->mutex);
        // Thrown before held is raised, so the count stays right, and the lock is released as the
        // exception leaves the block.
        if (std::exchange(owner_->throw_on_next_run, false)) throw 42;  // not a std::exception
        ++owner_->held;
        owner_->changed.notify_all();
        // Waiting gives up the mutex, which lets release_runs() and the counters get in while the
        // run is held.
        owner_->changed.wait(lock, [&] { return !owner_->hold_runs; });
        --owner_->held;
      }
      // The answer shows which engine ran, the language it was given and how many samples reached
      // it, so resampling and padding can be read from the text.
      return std::string(kind_ == EngineKind::Parakeet ? "parakeet" : "canary") + ":" + language + ":" +
             std::to_string(samples.size());
    }

   private:
    FakeEngines* owner_;
    EngineKind kind_;
  };
};

// An application-support folder with both synthetic models installed.
fs::path installed_models() {
  // Every call makes a new folder. The model names stay the same but the path differs, which the
  // tests use to force a reload.
  fs::path support = talvero::testing::make_temp_dir("app-support");
  fs::create_directories(support / "parakeet-models");
  fs::create_directories(support / "canary-models");
  fs::copy(testing::parakeet_models(), support / "parakeet-models" / "parakeet-tdt-0.6b-v3-int8",
           fs::copy_options::recursive);
  fs::copy(testing::canary_models(), support / "canary-models" / "canary-1b-v2", fs::copy_options::recursive);
  return support;
}

store::SettingValues settings_for(const char* engine, Json language = "en") {
  return store::SettingValues(Json{{"sttEngine", engine}, {"language", std::move(language)}});
}

class LocalTranscriberTest : public ::testing::Test {
 protected:
  util::Result<TranscriptionOutcome> transcribe(const store::SettingValues& settings, std::vector<float> samples,
                                                std::uint32_t rate = 16000) {
    return transcribe_locally(transcriber_, settings, support_, LocalRecording{samples, rate});
  }
  std::string text_of(const util::Result<TranscriptionOutcome>& outcome) {
    return outcome.ok() ? outcome.value().text : "error: " + outcome.error();
  }

  // Declared before the transcriber and so destroyed after it: the engines the worker still holds
  // report their end to this object.
  FakeEngines engines_;
  LocalTranscriber transcriber_{engines_.loader()};
  util::Result<fs::path> support_ = installed_models();
};

TEST_F(LocalTranscriberTest, FailuresBeforeTheWorker) {
  util::Result<fs::path> no_home = util::fail("No home directory found");
  // Both the samples and the home folder are missing here, and the samples are reported, so they
  // are checked first.
  EXPECT_EQ(transcribe_locally(transcriber_, settings_for("canary"), no_home, LocalRecording{{}, 16000}).error(),
            "No audio samples were captured.");
  std::vector<float> one{0.0f};
  EXPECT_EQ(transcribe_locally(transcriber_, settings_for("canary"), no_home, LocalRecording{one, 16000}).error(),
            "No home directory found");
  EXPECT_EQ(transcribe(settings_for("parakeet"), one, 0).error(), "Recording has no sample rate.");

  fs::remove(support_.value() / "canary-models" / "canary-1b-v2" / "vocab.txt");
  EXPECT_EQ(transcribe(settings_for("canary"), one).error(), "Local model is incomplete. Missing: vocab.txt");
  EXPECT_EQ(engines_.load_count(EngineKind::Canary), 0);  // no job was sent
}

TEST_F(LocalTranscriberTest, SettingsPickEngineLanguageAndModelName) {
  std::vector<float> one{0.0f};
  // A number as the engine and null as the language fall back to parakeet and "en". The single
  // sample reaches the engine padded to 20000.
  auto outcome = transcribe(store::SettingValues(Json{{"sttEngine", 5}, {"language", nullptr}}), one);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value().text, "parakeet:en:20000");
  EXPECT_EQ(outcome.value().model, "parakeet-tdt-0.6b-v3-int8");
  EXPECT_EQ(outcome.value().source, "local");

  // Two seconds at 48000 Hz are 96000 samples, which become 32000 at 16000 Hz. That is above
  // 20000, so no padding is added.
  outcome = transcribe(settings_for("canary", "de"), std::vector<float>(48000 * 2, 0.0f), 48000);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value().text, "canary:de:32000");
  EXPECT_EQ(outcome.value().model, "canary-1b-v2");
  EXPECT_EQ(text_of(transcribe(store::SettingValues(Json::array()), one)), "parakeet:en:20000");
}

TEST_F(LocalTranscriberTest, EachModelLoadsOnce) {
  std::vector<float> one{0.0f};
  // Three jobs but one load for each kind: using Canary in between does not unload Parakeet.
  for (const char* engine : {"parakeet", "canary", "parakeet"}) ASSERT_TRUE(transcribe(settings_for(engine), one).ok());
  EXPECT_EQ(engines_.load_count(EngineKind::Parakeet), 1);
  EXPECT_EQ(engines_.load_count(EngineKind::Canary), 1);

  // Another folder reloads; a failed load keeps the engine already there.
  util::Result<fs::path> other = installed_models();
  ASSERT_TRUE(transcribe_locally(transcriber_, settings_for("parakeet"), other, {one, 16000}).ok());
  EXPECT_EQ(engines_.load_count(EngineKind::Parakeet), 2);
  // The engine now belongs to the other folder, so going back to the first one needs a load, and
  // that load fails.
  engines_.fail_next_load = true;
  EXPECT_EQ(transcribe(settings_for("parakeet"), one).error(), "inference error: load failed");
  ASSERT_TRUE(transcribe_locally(transcriber_, settings_for("parakeet"), other, {one, 16000}).ok());
  // Still 2: the engine of the other folder was kept through the failure and answered without a
  // reload.
  EXPECT_EQ(engines_.load_count(EngineKind::Parakeet), 2);
}

TEST_F(LocalTranscriberTest, AFaultUnloadsOnlyThatEngine) {
  std::vector<float> one{0.0f};
  ASSERT_TRUE(transcribe(settings_for("parakeet"), one).ok());
  ASSERT_TRUE(transcribe(settings_for("canary"), one).ok());

  engines_.throw_on_next_run = true;
  EXPECT_EQ(transcribe(settings_for("parakeet"), one).error(),
            "Local transcription engine panicked and was unloaded: unknown panic");
  ASSERT_TRUE(transcribe(settings_for("parakeet"), one).ok());
  ASSERT_TRUE(transcribe(settings_for("canary"), one).ok());
  // The first load plus the one after the fault. Canary stays at 1, as it was not touched.
  EXPECT_EQ(engines_.load_count(EngineKind::Parakeet), 2);
  EXPECT_EQ(engines_.load_count(EngineKind::Canary), 1);

  engines_.throw_on_next_load = true;
  support_ = installed_models();  // a new folder, so the next job loads
  // A thrown std::exception gives its own message, where the int thrown above could only be called
  // an unknown panic.
  EXPECT_EQ(transcribe(settings_for("canary"), one).error(),
            "Local transcription engine panicked and was unloaded: load blew up");
}

// The process-wide transcriber goes among the exit destructors: its worker
// must not still be tearing engines down after that (it raced the runtime's
// own exit), and a job in progress still gets its answer.
TEST(LocalTranscriberExit, JoinsTheWorkerAfterTheJobInProgress) {
  FakeEngines engines;
  auto transcriber = std::make_unique<LocalTranscriber>(engines.loader());
  util::Result<fs::path> support = installed_models();
  std::vector<float> one{0.0f};
  // Loads Canary first, so that an idle engine has to be torn down as well as the one that is
  // running.
  ASSERT_TRUE(transcribe_locally(*transcriber, settings_for("canary"), support, {one, 16000}).ok());
  EXPECT_EQ(engines.alive_count(), 1);

  {
    std::lock_guard lock(engines.mutex);
    engines.hold_runs = true;
  }
  auto in_progress = std::async(std::launch::async, [&] {
    return transcribe_locally(*transcriber, settings_for("parakeet"), support, {one, 16000});
  });
  // The job must be inside the engine before the transcriber is destroyed; otherwise the other
  // thread might not have used the pointer yet.
  engines.wait_until_held();
  // On a thread of its own, because the destructor waits for the worker and the worker waits for
  // the release below. Called directly, it would block for good.
  std::thread closing([&] { transcriber.reset(); });
  engines.release_runs();
  closing.join();

  // Zero right after the join: both engines were destroyed before the transcriber's destructor
  // returned.
  EXPECT_EQ(engines.alive_count(), 0);
  auto outcome = in_progress.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value().text, "parakeet:en:20000");
}

// A trailing slash, a doubled slash and a "." make no difference, while an empty path differs from
// a real one.
TEST(SameFolder, ComparesComponents) {
  EXPECT_TRUE(same_folder("/a/b/", "/a/b"));
  EXPECT_TRUE(same_folder("/a//b/./c", "/a/b/c"));
  EXPECT_FALSE(same_folder("/a/b", "/a/c"));
  EXPECT_FALSE(same_folder("", "/a"));
}

// The real engines behind the real worker, from recordings at common rates.
TEST(TranscribeLocally, KnownAudioThroughBothEngines) {
  // One transcriber serves all ten jobs, so the engines are kept from one rate to the next.
  LocalTranscriber transcriber(default_engine_loader());
  util::Result<fs::path> support = installed_models();
  for (const char* engine : {"parakeet", "canary"}) {
    // Every rate but 16000 has to be resampled. 8000 and 48000 are simple ratios, 1:2 and 3:1,
    // while 22050 and 44100 are not; the words must come out the same.
    for (std::uint32_t rate : {8000u, 16000u, 22050u, 44100u, 48000u}) {
      auto samples = testing::token_audio({1, 3, 2}, rate);
      auto outcome = transcribe_locally(transcriber, settings_for(engine), support, {samples, rate});
      ASSERT_TRUE(outcome.ok()) << engine << " " << rate << ": " << outcome.error();
      EXPECT_EQ(outcome.value().text, "hello, world") << engine << " " << rate;
    }
  }
}

}  // namespace
}  // namespace talvero::speech
