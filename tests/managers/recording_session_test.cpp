/*
 * Drives a recording from the start gates through opening the microphone and capturing to the stop
 * and the hand-over to the worker, and compares the events, overlay calls and jobs that come out.
 * A test first sets up the manager, the fake audio host and the manually advanced clock, then
 * calls start and stop, then reads the recorded events in order. Work after a stop runs on the
 * worker's thread, so tests wait for it to go idle before they read the jobs. Two tests build
 * their own application instead, to check how the worker ends when that application is let go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "managers/level_meter.h"
#include "managers/microphones.h"
#include "managers/recording_fixture.h"
#include "speech/model_folders.h"

namespace talvero::managers::testing {
namespace {

using platform::SampleFormat;
using platform::fake::FakeDeviceScript;
using platform::fake::FakeSourceKind;
using util::Json;

// Makes a model look installed by writing a one-character file for each required name. That is
// enough because the start gate accepts such a folder, as the case with the unknown engine shows,
// so the contents do not matter here.
void install_model(const framework::AppHandle& app, const speech::ModelLocation& location) {
  auto dir = speech::model_dir(app.app_data_dir(), location);
  // A fatal assertion in a helper leaves the helper alone. The calling test goes on without the
  // model and then fails on its own expectations as well.
  ASSERT_TRUE(dir);
  std::filesystem::create_directories(dir.value());
  for (auto file : location.required_files) std::ofstream(dir.value() / file) << "x";
}

// ---- start gates

struct GateCase {
  const char* name;
  Json auth;
  bool processing;
  Json mode;
  Json engine;
  bool parakeet_installed;
  const char* refusal;  // nullptr: the start goes through
};

// The gate test also compares a case's refusal with this text to decide whether an overlay error
// is expected, so the missing-model cases must use this constant.
const char* kMissingModel = "No local transcription model is installed. Install a local model in Settings.";
const Json kSignedIn{{"authenticated", true}, {"needsOnboarding", false}, {"offline", false}};
const Json kOffline{{"authenticated", true}, {"needsOnboarding", false}, {"offline", true}};

class StartGates : public RecordingFixture, public ::testing::WithParamInterface<GateCase> {};

// Sets up the gates from the case, starts once and checks the outcome. A refused start must give
// the same text as its return value and as the event payload, and must leave the manager not
// recording.
TEST_P(StartGates, RefuseWithTheirTextAndOneEvent) {
  const GateCase& c = GetParam();
  sign_in(c.auth);
  manager->is_processing->store(c.processing);
  set_setting("transcriptionMode", c.mode);
  set_setting("sttEngine", c.engine);
  if (c.parakeet_installed) install_model(app(), speech::kParakeetModelLocation);

  auto started = start();
  // A case without a refusal ends here, since what follows reads the error and compares the
  // refusal text, which would be a null pointer.
  if (!c.refusal) {
    EXPECT_TRUE(started) << started.error();
    EXPECT_TRUE(manager->is_recording->load());
    return;
  }
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), c.refusal);
  // Comparing the whole list also proves that the gates come before the device is touched: a start
  // that got further would have sent "recording-preparing" first.
  EXPECT_EQ(event_names(), std::vector<std::string>{"recording-error"});
  EXPECT_EQ(payloads("recording-error")[0], c.refusal);
  EXPECT_FALSE(manager->is_recording->load());
  // The conversion to std::string compares characters. Comparing the two const char pointers would
  // compare addresses.
  bool model_refusal = std::string(c.refusal) == kMissingModel;
  EXPECT_EQ(overlay(), model_refusal ? std::vector<std::string>{"error:Install local model"}
                                     : std::vector<std::string>{});
}

// Sign-in needs both keys, and "authenticated" must be a real boolean: the text "true" is refused
// like a missing key. The model gate applies when the user is offline and the mode is local. It
// looks at the chosen engine, so "canary" is refused although the parakeet model is installed,
// while the unknown "bogus" falls back to parakeet and starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartGates,
    ::testing::Values(
        GateCase{"SignedOut", Json{{"authenticated", false}, {"needsOnboarding", false}}, false, "remote", "parakeet",
                 false, "Sign in to use Talvero."},
        GateCase{"NoOnboardingKey", Json{{"authenticated", true}}, false, "remote", "parakeet", false,
                 "Sign in to use Talvero."},
        GateCase{"AuthenticatedAsText", Json{{"authenticated", "true"}, {"needsOnboarding", false}}, false, "remote",
                 "parakeet", false, "Sign in to use Talvero."},
        GateCase{"Processing", kSignedIn, true, "remote", "parakeet", false,
                 "Still processing previous recording. Please wait..."},
        GateCase{"OfflineLocalWithoutParakeet", kOffline, false, "local", "parakeet", false, kMissingModel},
        GateCase{"OfflineLocalCanaryMissing", kOffline, false, "local", "canary", true, kMissingModel},
        GateCase{"OfflineLocalUnknownEngineUsesParakeet", kOffline, false, "local", "bogus", true, nullptr},
        GateCase{"OfflineRemoteTestsNoModel", kOffline, false, "remote", "parakeet", false, nullptr},
        GateCase{"CloudLocalTestsNoModel", kSignedIn, false, "local", "parakeet", false, nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- a start

TEST_F(RecordingFixture, StartOpensTheDeviceAndAnnouncesTheRecording) {
  // Both values come out changed: the spaces around the name are trimmed to "Editor", and the
  // title of 300 characters is cut to 240. The front application must be set before the start,
  // which reads it.
  front->set(platform::FrontmostApp{"  Editor  ", std::string(300, 'x')});
  ASSERT_TRUE(start(TriggerSource::Shortcut));
  EXPECT_EQ(event_names(),
            (std::vector<std::string>{"recording-preparing", "recording-started", "recording-speech-state"}));
  EXPECT_EQ(payloads("recording-started")[0], "shortcut");
  EXPECT_EQ(payloads("recording-speech-state")[0], (Json{{"speechDetected", false}}));
  EXPECT_EQ(overlay(), std::vector<std::string>{"state:recording"});
  ASSERT_EQ(host->builds().size(), 1u);
  EXPECT_EQ(host->builds()[0].config.format, SampleFormat::F32);
  // The lambda returns by value, so the test works on a copy taken inside with() and holds no
  // reference into the manager's cell afterwards.
  auto front_app = manager->front_app.with([](auto& f) { return f; });
  ASSERT_TRUE(front_app);
  EXPECT_EQ(front_app->app_name, "Editor");
  EXPECT_EQ(front_app->window_title->size(), 240u);

  // A second start changes nothing and says nothing.
  ASSERT_TRUE(start());
  // Three events are those of the first start. The second one reports success, yet it neither
  // repeats them nor builds another stream.
  EXPECT_EQ(events().size(), 3u);
  EXPECT_EQ(host->builds().size(), 1u);
}

TEST_F(RecordingFixture, FollowUpTakesTheRecordingStateToTheFooter) {
  // Returning true tells the caller that the footer took the state. The pill is then not told as
  // well, which is why "state:recording" is missing from the overlay list below.
  services->overlay.forward_state_to_footer = [this](std::string_view s) {
    record("footer:" + std::string(s));
    return true;
  };
  ASSERT_TRUE(start());
  EXPECT_EQ(overlay(), std::vector<std::string>{"footer:recording"});
}

struct OpenFailure {
  const char* name;
  FakeDeviceScript device;
  bool has_default;
  // Expected both as the returned error and as the payload of the single error event.
  std::string text;
};

// Builds a device script in one expression, so that a case table can hold it. The change runs at
// once on a local default script, so lambdas passed here may capture by reference.
FakeDeviceScript device_with(auto change) {
  FakeDeviceScript device;
  change(device);
  return device;
}

class OpenFailures : public RecordingFixture, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailures, TakeTheFailurePathWithOneError) {
  host->set_devices({GetParam().device});
  // Without a default index the host still lists the device but names no default input, which is
  // what the first case needs.
  host->set_default_device(GetParam().has_default ? std::optional<std::size_t>(0) : std::nullopt);
  // A level other than zero is stored first. Otherwise the check for 0.0 below would pass even if
  // the failure path never reset the level.
  manager->level->store(0.5f);
  auto started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), GetParam().text);
  EXPECT_FALSE(manager->is_recording->load());
  EXPECT_EQ(manager->level->load(), 0.0f);
  EXPECT_FALSE(manager->started_at.with([](auto& at) { return at; }));
  EXPECT_EQ(payloads("recording-error"), std::vector<Json>{GetParam().text});
  // Matters most for the "Play" case, where the stream was built before the failure and has to be
  // released again.
  EXPECT_EQ(host->live_streams(), 0);
}

// The cases fail at successive steps of opening: finding the default device, reading its config,
// choosing a sample format, building the stream and playing it. Each step puts its own prefix
// before the platform's message, except the missing device and the unsupported format, which have
// a text of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailures,
    ::testing::Values(
        OpenFailure{"NoDefaultDevice", FakeDeviceScript{}, false, "No input device found"},
        OpenFailure{"DefaultConfig", device_with([](auto& d) {
                      d.default_config = util::fail(platform::audio_error::stream_type_not_supported());
                    }),
                    true,
                    "Failed to read microphone default config: The requested stream type is not supported by the "
                    "device."},
        OpenFailure{"OnlyF64", device_with([](auto& d) {
                      d.ranges = std::vector<platform::SupportedInputRange>{{1, 48000, 48000, SampleFormat::F64}};
                    }),
                    true, "Unsupported microphone sample format: F64"},
        OpenFailure{"ZeroChannels", device_with([](auto& d) {
                      d.ranges = std::vector<platform::SupportedInputRange>{{0, 48000, 48000, SampleFormat::F32}};
                    }),
                    true,
                    "Failed to build microphone input stream: The requested stream configuration is not supported "
                    "by the device."},
        OpenFailure{"Build", device_with([](auto& d) { d.build_error = platform::audio_error::invalid_argument(); }),
                    true,
                    "Failed to build microphone input stream: The requested device does not support this capability "
                    "(invalid argument)"},
        OpenFailure{"Play", device_with([](auto& d) { d.play_error = platform::audio_error::device_gone_at_play(); }),
                    true,
                    "Failed to start microphone stream: the device associated with the stream is no longer "
                    "available"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Records twice with different selections. Two devices share the name "USB", and a duplicate must
// not prevent a match. A selected name that no device has falls back to the default input instead
// of failing, and the capture reports the device really opened.
TEST_F(RecordingFixture, SelectedDeviceIsFoundByNameElseTheDefault) {
  auto named = [](const char* name) { return device_with([&](auto& d) { d.name = std::string(name); }); };
  host->set_devices({named("Default Mic"), named("USB"), named("USB")});
  manager->selected_microphone.with([](auto& s) { s = "USB"; });
  ASSERT_TRUE(start());
  ASSERT_TRUE(stop());
  manager->selected_microphone.with([](auto& s) { s = "Unplugged"; });
  ASSERT_TRUE(start());
  auto capture = stop();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->microphone_name, "Default Mic");
  auto builds = host->builds();
  ASSERT_EQ(builds.size(), 2u);
  EXPECT_EQ(builds[0].device_name, "USB");
  EXPECT_EQ(builds[1].device_name, "Default Mic");
}

// The device list is a snapshot kept between presses: a press must not wait
// for a fresh one unless the device it asks for is missing from it (once: a
// selected name, or any default input when the list had none, as when no
// sound server ran yet), or that device can no longer be opened (unplugged
// since the list).
struct SnapshotCase {
  const char* name;
  std::vector<const char*> listed;    // the devices when the pages listed them
  std::vector<const char*> at_press;  // the devices at the press; empty: unchanged
  const char* selected;               // nullptr: the default input
  // Counts the refreshes caused by the press. The listing done during setup is left out, because
  // the baseline is read after it.
  int refreshes;
  const char* opened;
};

class DeviceSnapshots : public RecordingFixture, public ::testing::WithParamInterface<SnapshotCase> {
 protected:
  static std::vector<FakeDeviceScript> devices(const std::vector<const char*>& names) {
    std::vector<FakeDeviceScript> out;
    for (const char* name : names) out.push_back(device_with([&](auto& d) { d.name = std::string(name); }));
    return out;
  }
};

// Lists the devices to fill the snapshot, then changes the host behind it, then records. The order
// matters: changing the devices before the listing would give a fresh snapshot and nothing to
// refresh.
TEST_P(DeviceSnapshots, PressRefreshesOnlyWhenTheLastListLacksItsDevice) {
  const SnapshotCase& c = GetParam();
  host->set_devices(devices(c.listed));
  ASSERT_TRUE(list_input_devices(*host, platform::answer_deadline_from_now()));
  if (!c.at_press.empty()) host->set_devices(devices(c.at_press));
  // Read after the listing, so the difference below belongs to the press.
  const int refreshes = host->refreshes();
  manager->selected_microphone.with(
      [&](auto& s) { s = c.selected ? std::optional<std::string>(c.selected) : std::nullopt; });
  ASSERT_TRUE(start());
  auto capture = stop();
  ASSERT_TRUE(capture);
  EXPECT_EQ(host->refreshes() - refreshes, c.refreshes);
  EXPECT_EQ(capture->microphone_name, c.opened);
  // Falling back or refreshing is no error to the user, even when the selected device is gone.
  EXPECT_TRUE(payloads("recording-error").empty());
}

// In "UnpluggedSinceTheList" the snapshot still has "USB", so the name is found, but opening it
// fails. One refresh then shows the default input alone, and that is opened. "UnknownName" also
// costs one refresh, because the name might belong to a device plugged in since, and the press
// settles for the default when it does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSnapshots,
    ::testing::Values(SnapshotCase{"Listed", {"Default Mic", "USB"}, {}, "USB", 0, "USB"},
                      SnapshotCase{"UnknownName", {"Default Mic", "USB"}, {}, "Unplugged", 1, "Default Mic"},
                      SnapshotCase{"PluggedInSinceTheList", {"Default Mic"}, {"Default Mic", "Headset"}, "Headset", 1,
                                   "Headset"},
                      SnapshotCase{"UnpluggedSinceTheList", {"Default Mic", "USB"}, {"Default Mic"}, "USB", 1,
                                   "Default Mic"},
                      SnapshotCase{"DefaultListed", {"Default Mic"}, {}, nullptr, 0, "Default Mic"},
                      SnapshotCase{"NoneWhenListed", {}, {"Default Mic"}, nullptr, 1, "Default Mic"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A default input changed since the list is opened, not the listed one.
TEST_F(RecordingFixture, PressRecordsTheDefaultInputAsItIsNow) {
  auto named = [](const char* name) { return device_with([&](auto& d) { d.name = std::string(name); }); };
  host->set_devices({named("Default Mic"), named("Headset")});
  host->set_default_device(0);
  ASSERT_TRUE(list_input_devices(*host, platform::answer_deadline_from_now()));
  // Moves the default from index 0 to index 1 without listing again, so the snapshot still names
  // "Default Mic" as the default.
  host->set_default_device(1);
  const int refreshes = host->refreshes();
  ASSERT_TRUE(start());
  auto capture = stop();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->microphone_name, "Headset");
  // "Headset" was in the list already, so it is the changed default that costs this one refresh,
  // not a missing name.
  EXPECT_EQ(host->refreshes() - refreshes, 1);
}

// ---- the stop

// On the main thread a start never waits for the microphone: it answers once
// the capture thread runs, and a stop that comes before the microphone is open
// answers at once too and runs when the start is settled, in the order the
// user gave them.
struct SlowOpenCase {
  const char* name;
  // Empty means that the microphone opens once the gate is released.
  std::optional<std::string> build_error;
  std::vector<std::string> events;
};

class SlowMicrophone : public RecordingFixture, public ::testing::WithParamInterface<SlowOpenCase> {};

// Holds the device build behind a gate while the main thread starts and stops, then opens the gate
// and checks that both requests are carried out in order.
TEST_P(SlowMicrophone, MainThreadStartAndStopAnswerBeforeItOpens) {
  std::promise<void> open;
  host->set_devices({device_with([&](auto& d) {
    // A shared future can be copied with the device script. get_future() may be called once per
    // promise, which holds because device_with runs this lambda once.
    d.build_gate = open.get_future().share();
    d.build_error = GetParam().build_error;
  })});
  auto started = app().run_on_main_sync([&] { return start(TriggerSource::Shortcut); });
  // There are two results to check: the outer one tells whether the call ran on the main thread,
  // the inner one is what the start itself returned.
  ASSERT_TRUE(started && started.value());
  auto stopped = app().run_on_main_sync([&] { return stop_recording_session(app(), *manager); });
  ASSERT_TRUE(stopped && stopped.value());
  // The stop succeeds but has no capture to return, since the recording it will end has not been
  // opened yet.
  EXPECT_FALSE(stopped.value().value().has_value());
  // The gate is still closed, so anything announced beyond the preparation would claim a
  // microphone that is not open.
  EXPECT_EQ(event_names(), std::vector<std::string>{"recording-preparing"});

  open.set_value();
  EXPECT_TRUE(talvero::testing::wait_for([&] { return event_names() == GetParam().events; }));
  // Repeats the condition of the wait so that a timeout prints both lists, not just a false
  // condition.
  EXPECT_EQ(event_names(), GetParam().events);
  EXPECT_FALSE(manager->is_recording->load());
  EXPECT_EQ(host->live_streams(), 0);
  EXPECT_EQ(host->live_callbacks(), 0);
}

// The clock is not advanced here, so the opened recording lasts 0 ms and ends as
// "transcription-empty" without a job. When the build fails, the waiting stop finds nothing to end
// and adds no event after the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlowMicrophone,
    ::testing::Values(SlowOpenCase{"Opens",
                                   std::nullopt,
                                   {"recording-preparing", "recording-started", "recording-speech-state",
                                    "recording-stopped", "transcription-empty"}},
                      SlowOpenCase{"Fails",
                                   platform::audio_error::invalid_argument(),
                                   {"recording-preparing", "recording-error"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RecordingFixture, IdleStopSaysNothing) {
  // A stop without a recording has no result, which callers must not take for an empty capture.
  EXPECT_FALSE(stop());
  EXPECT_TRUE(events().empty());
}

// Pins the shortest accepted recording: 299 ms is dropped with a reason, 300 ms goes to the
// pipeline.
TEST_F(RecordingFixture, TooShortAtTwoNinetyNineHandedOverAtThreeHundred) {
  record_for(std::chrono::milliseconds(299));
  auto capture = stop();
  ASSERT_TRUE(capture);
  // 4800 samples at 48000 Hz are 100 ms of audio, yet the payload below says 299 ms. The length
  // that decides is measured by the clock, not derived from the samples. A recording that is too
  // short is still returned to the caller.
  EXPECT_EQ(capture->samples.size(), 4800u);
  auto names = event_names();
  // Guards the index two below the end, which would wrap around on a shorter list.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "recording-stopped");
  EXPECT_EQ(names.back(), "transcription-empty");
  EXPECT_EQ(payloads("transcription-empty")[0],
            (Json{{"reason", "recording-too-short"},
                  {"message", "Recording was too short to process."},
                  {"microphoneName", "Fake Microphone"},
                  {"sampleRate", 48000},
                  {"durationMs", 299}}));
  EXPECT_EQ(overlay().back(), "error:Recording too short");

  record_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(stop());
  ASSERT_TRUE(wait_until_idle());
  auto jobs = handed_over();
  ASSERT_EQ(jobs.size(), 1u);
  // The second recording gets id 1, because the dropped one took none.
  EXPECT_EQ(jobs[0].recording_id, 1u);
  EXPECT_EQ(jobs[0].trigger, "manual");
  EXPECT_EQ(jobs[0].recording.samples.size(), 4800u);
  // Still the one event of the first recording: a recording that was handed over is not reported
  // as empty.
  EXPECT_EQ(payloads("transcription-empty").size(), 1u);
  EXPECT_EQ(host->live_streams(), 0);
  EXPECT_EQ(host->live_callbacks(), 0);
}

TEST_F(RecordingFixture, SilentDeviceGivesNoAudioWithoutDuration) {
  host->set_devices({device_with([](auto& d) { d.source = FakeSourceKind::Silent; })});
  ASSERT_TRUE(start());
  // Two seconds are far above the 300 ms limit, so being too short cannot be the reason for the
  // result.
  clock->advance(std::chrono::seconds(2));
  ASSERT_TRUE(stop());
  // The payload is compared as a whole, so a "durationMs" key would make the test fail.
  const Json expected{{"reason", "no-audio-captured"},
                      {"message", "No audio was captured. Check the selected microphone and try again."},
                      {"microphoneName", "Fake Microphone"},
                      {"sampleRate", 48000}};
  EXPECT_EQ(payloads("transcription-empty"), std::vector<Json>{expected});
  EXPECT_EQ(overlay().back(), "error:No audio");
  EXPECT_TRUE(handed_over().empty());
}

TEST_F(RecordingFixture, IdsCountHandOversOnly) {
  record_for(std::chrono::milliseconds(100));
  stop();
  for (int i = 0; i < 2; ++i) {
    record_for(std::chrono::milliseconds(500));
    stop();
    // The next start would be refused while the previous job is still processing.
    ASSERT_TRUE(wait_until_idle());
  }
  auto jobs = handed_over();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].recording_id, 1u);
  EXPECT_EQ(jobs[1].recording_id, 2u);
}

// Holds the pipeline at a gate to see the processing state from outside, then lets it throw. An
// exception must not leave the flag set, or no later recording could start.
TEST_F(RecordingFixture, StartIsRefusedWhileTheJobRunsAndTheFlagClearsAfterAThrow) {
  std::promise<void> gate;
  // Set before the stop, because the worker may reach the pipeline as soon as the job is handed
  // over.
  pipeline_gate = gate.get_future().share();
  pipeline_throws = true;
  record_for(std::chrono::milliseconds(500));
  stop();
  // The flag is up when stop returns, so there is no gap in which a new start could slip in before
  // the worker picks up the job.
  EXPECT_TRUE(manager->is_processing->load());
  auto refused = start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Still processing previous recording. Please wait...");
  gate.set_value();
  ASSERT_TRUE(wait_until_idle());
  EXPECT_TRUE(start());
}

// A job of the application `app`, marked as processing until it has run.
ProcessingJob processing_job_of(framework::WeakAppHandle app) {
  ProcessingJob job;
  job.app = std::move(app);
  // Copies of the job share this flag, so the test sees through its own copy when the worker has
  // cleared it.
  job.is_processing = std::make_shared<std::atomic<bool>>(true);
  return job;
}

// A queued job must not keep the application alive: the worker is application
// state, so a job holding the application would free it, and with it the
// worker, on the worker's own thread, which cannot join itself (std::terminate).
TEST(ProcessingJobHandOver, LastReferenceDroppedByItsOwnJobDoesNotJoinItself) {
  auto test_app = std::make_unique<framework::testing::TestApp>();
  auto services = std::make_shared<RecordingServices>();
  std::atomic<bool> processed{false};
  services->process_recording = [&processed](const framework::AppHandle&, const ProcessingJob&) { processed = true; };
  test_app->builder.manage(services);
  test_app->start();
  auto weak = test_app->handle().weak();
  ProcessingJob job = processing_job_of(weak);
  // The first job keeps the second queued until the application has been let go.
  ASSERT_TRUE(services->worker->submit([weak] { (void)talvero::testing::wait_for([&] { return weak.expired(); }); }));
  // Copies the function out of the services. Capturing the services themselves would keep the
  // worker alive through its own queue.
  ASSERT_TRUE(services->worker->submit([job, process = services->process_recording] { run_processing_job(job, process); }));
  // Both owners have to go: while the test keeps its reference to the services, the worker
  // outlives the application.
  services.reset();
  test_app.reset();
  // Read without waiting, so dropping the application must have finished the queued job by now.
  // That job finds its application gone and skips the pipeline, but it still clears the processing
  // flag.
  EXPECT_FALSE(processed);
  EXPECT_FALSE(job.is_processing->load());
}

// A running job holds the application it locked: let go by everything else
// meanwhile (a quit during a transcription), it is freed by the job's end on
// the worker's own thread, which must not try to join itself.
TEST(ProcessingJobHandOver, AJobRunningWhenTheApplicationIsLetGoFreesItWithoutJoiningItself) {
  auto test_app = std::make_unique<framework::testing::TestApp>();
  auto services = std::make_shared<RecordingServices>();
  std::promise<void> started;
  std::promise<void> let_go;
  // The lambda is copied along with process_recording when the job is made, and a shared future
  // can be copied where a plain future cannot.
  services->process_recording = [&started, gate = let_go.get_future().share()](const framework::AppHandle&,
                                                                                const ProcessingJob&) {
    started.set_value();
    gate.wait();
  };
  test_app->builder.manage(services);
  test_app->start();
  auto weak = test_app->handle().weak();
  ProcessingJob job = processing_job_of(weak);
  // Holds a weak application handle and the function, so keeping this object in the test does not
  // keep the application alive.
  auto run = [job, process = services->process_recording] { run_processing_job(job, process); };
  ASSERT_TRUE(services->worker->submit(run));
  // Without this wait the application could be gone before the job has locked it, and the test
  // would repeat the case of a queued job.
  started.get_future().wait();
  services.reset();
  test_app.reset();
  // The test has given up its references, so the handle locked by the running job is what keeps
  // the application alive.
  EXPECT_FALSE(weak.expired());
  let_go.set_value();
  // The last release happens on the worker's thread after the gate opens, so the test can observe
  // it by polling but cannot join on it.
  EXPECT_TRUE(talvero::testing::wait_for([&] { return weak.expired() && !job.is_processing->load(); }));
}

// ---- while recording

TEST_F(RecordingFixture, SpeechTurnsOnAndOff) {
  ASSERT_TRUE(start());
  auto stream = host->last_stream();
  auto play = [&](float amplitude, int buffers) {
    for (int i = 0; i < buffers; ++i) {
      // 480 samples are 10 ms at 48000 Hz, so clock and audio stay in step. The clock moves first,
      // so that each buffer arrives at a later time than the one before.
      clock->advance(std::chrono::milliseconds(10));
      stream->deliver_f32(std::vector<float>(480, amplitude));
    }
  };
  // Silence for 200 ms, speech for 300 ms and silence for 200 ms, each long enough for several
  // speech checks.
  play(0.0f, 20);
  play(0.1f, 30);
  play(0.0f, 20);
  std::vector<bool> states;
  for (const auto& p : payloads("recording-speech-state")) states.push_back(p["speechDetected"].get<bool>());
  // The first false is sent by the start. The opening silence adds no second one, because an event
  // is sent on a change.
  EXPECT_EQ(states, (std::vector<bool>{false, true, false}));
}

TEST_F(RecordingFixture, LostDeviceReportsOnceAndKeepsRecording) {
  ASSERT_TRUE(start());
  host->last_stream()->raise_error(platform::audio_error::device_not_available());
  EXPECT_EQ(payloads("recording-error"),
            std::vector<Json>{"Microphone stream error: The requested device is no longer available. For example, "
                              "it has been unplugged."});
  // A stream error does not end the recording, so what was captured before it can still be stopped
  // and used.
  EXPECT_TRUE(manager->is_recording->load());
}

// Records the same tone twice, first without an overlay window and then with one, and expects
// level events from the second recording alone.
TEST_F(RecordingFixture, LevelMeterSendsBandsOnlyWhileTheOverlayExists) {
  host->set_devices({device_with([](auto& d) {
    d.source = FakeSourceKind::Feeder;
    d.feeder.segments = {{100, platform::fake::Generator::sine(1000.0f, 0.3f), 512}};
  })});
  ASSERT_TRUE(start());
  host->last_stream()->wait_feeder_done();
  ASSERT_TRUE(stop());
  EXPECT_TRUE(payloads("mic-level").empty());

  auto overlay_window = framework::testing::overlay_window_config();
  ASSERT_TRUE(app().create_window(overlay_window));
  // Read before the second start, so that an increase can show that a meter counted something
  // afterwards.
  auto events_before = mic_level_diagnostics().events.load();
  ASSERT_TRUE(start());
  host->last_stream()->wait_feeder_done();
  ASSERT_TRUE(stop());
  // The meter thread ends on its own once the stream is gone; wait for its
  // frame. The first recording's meter thread may still be running too, so
  // a frame alone does not prove that this recording's meter counted.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Uses real time, because the meter runs on its own thread. On a timeout the loop just ends, and
  // the expectations below report which condition was not met.
  while ((payloads("mic-level").empty() || mic_level_diagnostics().events.load() <= events_before) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto frames = payloads("mic-level");
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames[0].size(), 9u);
  // Index 4 is the middle of the nine bands, and the 1000 Hz tone at amplitude 0.3 must nearly
  // fill it.
  EXPECT_GT(frames[0][4].get<double>(), 0.9);
  EXPECT_GT(mic_level_diagnostics().events.load(), events_before);
}

}  // namespace
}  // namespace talvero::managers::testing
