// The dictation pipeline's own time from stop to paste, against the fake
// backend on 127.0.0.1, beside the floor measured in the same run: one HTTP
// round trip to the same server, one clipboard write on the main thread and
// one paste shortcut. Run twice: with a fresh access token, and with one due
// for refresh (the refresh adds a round trip before the paste).
//
// Usage: pipeline_bench [RUNS]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/http_transport.h"
#include "framework/app.h"
#include "framework/app_event_sink.h"
#include "framework/headless/headless_backend.h"
#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "managers/wav_encoding.h"
#include "overlay/overlay_context.h"
#include "pipeline/processing/process_recording.h"
#include "platform/fake/fake_audio_host.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_keychain.h"
#include "speech/cloud_transcription.h"
#include "store/setting_values.h"
#include "support/fake_backend/fake_backend.h"
#include "figures.h"

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using namespace talvero;
using Clock = std::chrono::steady_clock;
using util::Json;

// A key sender that notes when the paste key went out.
class TimedKeySender final : public platform::KeySender {
 public:
  platform::PasteStyle focused_style() override { return platform::PasteStyle::Standard; }
  // The returned events object keeps a raw pointer to this sender, so the sender must outlive it.
  // Each call makes a new object, and all of them report to the same stored time.
  util::Result<std::unique_ptr<platform::KeyEvents>> open() override {
    return std::unique_ptr<platform::KeyEvents>(std::make_unique<Events>(this));
  }
  // Must run before the stop being timed: floor() also posts V through this sender, and a time
  // left from it would end the next wait at once.
  void reset() {
    std::lock_guard lock(mutex_);
    pasted_at_.reset();
  }
  // Blocks with no time limit until a V chord has been noted. The predicate also covers a paste
  // posted before the wait began, and the stored time is the moment of posting, not of waking.
  Clock::time_point wait_for_paste() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pasted_at_.has_value(); });
    return *pasted_at_;
  }

 private:
  struct Events final : platform::KeyEvents {
    explicit Events(TimedKeySender* owner) : owner_(owner) {}
    platform::ChordOutcome post_chord(std::span<const platform::ShortcutKey>, platform::ShortcutKey key) override {
      // Only V counts as the paste; any other chord is accepted without touching the stored time.
      if (key == platform::ShortcutKey::V) owner_->note_paste();
      return {};
    }
    TimedKeySender* owner_;
  };
  // Runs on whichever thread posts the chord, hence the lock. A second paste before the next reset
  // overwrites the first time.
  void note_paste() {
    std::lock_guard lock(mutex_);
    pasted_at_ = Clock::now();
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> pasted_at_;
};

// Milliseconds, one entry per run in each list; entry i of both comes from the same pass of
// Bench::run.
struct Figures {
  std::vector<double> pipeline;
  std::vector<double> floor;
};

// Takes a copy, so sorting leaves the caller's order alone. The index rounds down: 30 values give
// 30 * 9 / 10 = 27, the 28th smallest, and 10 values give the largest.
double p90(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

// Holds the application under test and its fakes. The event loop runs on loop_, while the
// benchmark's own thread starts and stops recordings and reads the clock. The shared pointers
// handed to the builder are kept here too, so the benchmark can reach the state the application
// works on.
class Bench {
 public:
  Bench() {
    // Set before the application is built and its loop thread starts, because changing the
    // environment while another thread reads it is a data race.
    setenv("API_BASE_URL", server_.base_url().c_str(), 1);
    server_.answer("POST", "/cloud/transcriptions",
                   talvero::testing::FakeAnswer(200, R"({"text":"Hello from the benchmark.","model":"w"})"));
    server_.answer("POST", "/cloud/transcription-history", talvero::testing::FakeAnswer(200, "{}"));
    server_.answer("POST", "/auth/refresh",
                   talvero::testing::FakeAnswer(
                       200, R"({"session":{"accessToken":"tok","refreshToken":"r"},"user":{"email":"a@example.com"},)"
                            R"("profile":{"completed_step":9}})"));

    services_->audio_host = host_;
    services_->store = store_;
    // The services run on the backend's manual clock, which moves only through advance_time; the
    // measured figures use the steady clock instead.
    services_->clock = backend_->manual_clock();
    builder_.manage(services_).manage(manager_).manage(std::make_shared<overlay::OverlayContext>());
    auto built = builder_.build(context());
    if (!built) {
      std::fprintf(stderr, "cannot build the application: %s\n", built.error().c_str());
      std::exit(1);
    }
    app_ = built.value();
    // The loop needs a thread of its own: floor() hands its clipboard write to the main thread and
    // waits for the result.
    loop_ = std::jthread([this] { app_.run([](framework::AppHandle, const framework::RunEvent&) {}); });
    backend_->wait_until_ready();

    auto data_dir = app_.handle().app_data_dir();
    std::filesystem::create_directories(data_dir.value());
    store_->path.set(data_dir.value() / "config.json");
    store_->record.with([](store::StoredAppData& record) {
      record.cached_auth_state = Json{{"authenticated", true}, {"offline", false}, {"needsOnboarding", false}};
      record.settings["transcriptionMode"] = "remote";
      record.settings["cloudBackupEnabled"] = true;
    });
    // Builds a new context for each job from the shared members. It captures this, so no job may
    // outlast the Bench; stop_to_paste() waits for each job to end.
    services_->process_recording = [this](const framework::AppHandle& app, const managers::ProcessingJob& job) {
      pipeline::process_recording(pipeline_context(app), job);
    };
  }
  // The exit request has to come before the join, which would otherwise wait on a loop that nobody
  // ended.
  ~Bench() {
    app_.handle().exit(0);
    loop_.join();
    unsetenv("API_BASE_URL");
  }

  // Pipeline and floor alternate within each pass, so a drift in the machine's load falls on both.
  // Results are appended, so the caller must clear figures it wants to drop.
  void run(bool refresh, int runs, Figures& figures) {
    for (int i = 0; i < runs; ++i) {
      // Both tokens are set again on every pass, so a refresh made during one run cannot decide
      // whether the next one needs its own.
      session_->refresh_token.set("r");
      // Due for refresh: expired. Fresh: far in the future.
      session_->access_token.set(backend::AccessTokenCache{"tok", refresh ? 0u : 4102444800000u});
      figures.pipeline.push_back(stop_to_paste());
      figures.floor.push_back(floor());
    }
  }

 private:
  static framework::Context context() {
    framework::Context made;
    made.identity = {"Talvero", "1.0.0", "com.talverohq.desktop", "talvero"};
    return made;
  }

  pipeline::PipelineContext pipeline_context(const framework::AppHandle& app) {
    pipeline::PipelineContext made;
    made.app = app;
    made.store = store_;
    made.session = session_;
    made.account.keychain = keychain_;
    made.account.emit_event = framework::app_event_sink(app);
    made.clipboard = clipboard_;
    made.keys = keys_;
    return made;
  }

  // One second of fake audio, then the stop; answers the stop-to-paste time.
  double stop_to_paste() {
    framework::AppHandle app = app_.handle();
    if (!managers::start_recording_session(app, *manager_, managers::TriggerSource::Shortcut)) std::exit(2);
    auto stream = host_->last_stream();
    std::vector<float> second(stream->config().sample_rate);  // one second, mono
    // A square wave that changes sign every 40 samples: 0 to 39 are -0.2, 40 to 79 are 0.2, and so
    // on.
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = (i / 40) % 2 ? 0.2f : -0.2f;
    stream->deliver_f32(second);
    // Moves the manual clock by the length of the audio just delivered, since delivering samples
    // takes almost no real time.
    backend_->advance_time(std::chrono::seconds(1));
    keys_->reset();

    const auto stopped_at = Clock::now();
    (void)managers::stop_recording_session(app, *manager_);
    // The paste is not the job's end, so the loop below waits until processing is over; otherwise
    // the job's remaining work would overlap the floor or the next start.
    const auto pasted_at = keys_->wait_for_paste();
    while (manager_->is_processing->load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return ms(pasted_at - stopped_at);
  }

  // The floor: the same upload once, one clipboard write, one paste shortcut.
  double floor() {
    // One second of samples at 48000 Hz. The WAV encoding and the settings read happen before the
    // clock starts, so the floor leaves them out, while building the form is counted.
    managers::CapturedAudio audio;
    audio.sample_rate = 48000;
    audio.samples.assign(48000, 0.2f);
    auto wav = managers::encode_wav_bytes(audio);
    const store::SettingValues settings = store::read_setting_values(*store_);
    framework::AppHandle app = app_.handle();

    const auto started = Clock::now();
    auto form = speech::transcription_form(wav.value(), "audio/wav", settings);
    (void)backend::send_request(backend::api_request(backend::HttpMethod::post, "/cloud/transcriptions")
                                    .bearer_token("tok")
                                    .multipart_body(std::move(form)));
    (void)app.run_on_main_sync([&] { return clipboard_->write_text("Hello from the benchmark. ").ok(); });
    auto events = keys_->open();
    const platform::ShortcutKey control[] = {platform::ShortcutKey::Modifier};
    (void)events.value()->post_chord(control, platform::ShortcutKey::V);
    return ms(Clock::now() - started);
  }

  // Order matters here: builder_ is initialised from backend_, so backend_ must come first, and
  // members are destroyed in reverse, so the fake server goes last.
  talvero::testing::FakeBackend server_;
  std::shared_ptr<framework::headless::HeadlessBackend> backend_ =
      std::make_shared<framework::headless::HeadlessBackend>();
  framework::AppBuilder builder_{backend_, "bench-key"};
  framework::App app_;
  std::jthread loop_;
  std::shared_ptr<store::StoreCells> store_ = std::make_shared<store::StoreCells>();
  std::shared_ptr<backend::SessionCells> session_ = std::make_shared<backend::SessionCells>();
  std::shared_ptr<platform::FakeKeychain> keychain_ = std::make_shared<platform::FakeKeychain>();
  std::shared_ptr<platform::fake::FakeAudioHost> host_ = std::make_shared<platform::fake::FakeAudioHost>();
  std::shared_ptr<managers::AudioRecordingManager> manager_ = std::make_shared<managers::AudioRecordingManager>();
  std::shared_ptr<managers::RecordingServices> services_ = std::make_shared<managers::RecordingServices>();
  std::shared_ptr<platform::fake::FakeClipboard> clipboard_ = std::make_shared<platform::fake::FakeClipboard>();
  std::shared_ptr<TimedKeySender> keys_ = std::make_shared<TimedKeySender>();
};

// The ratio divides the two medians; it is not the median of the per-run ratios. A floor of 0
// prints 0 instead of dividing.
void report(const char* name, const Figures& f) {
  const double pipeline = median(f.pipeline);
  const double floor = median(f.floor);
  std::printf("%-22s stop to paste %7.2f ms (p90 %7.2f) | floor %6.2f ms (p90 %6.2f) | ratio %5.2f\n", name, pipeline,
              p90(f.pipeline), floor, p90(f.floor), floor > 0 ? pipeline / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 through atoi and is raised to 1, so there is at least one
  // run to report.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  Bench bench;
  Figures fresh;
  Figures refreshed;
  bench.run(false, 3, fresh);  // warm-up: first connections, first allocations
  // Drops the three warm-up results, which run() would otherwise leave at the front of the
  // measured ones.
  fresh = {};
  bench.run(false, runs, fresh);
  bench.run(true, runs, refreshed);
  std::printf("pipeline against the loopback fake backend, %d runs each (medians)\n", runs);
  report("token fresh", fresh);
  report("token due for refresh", refreshed);
  return 0;
}
