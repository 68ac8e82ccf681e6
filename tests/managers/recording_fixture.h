#pragma once
// A headless application with the recording manager, the fake audio layer,
// a fake frontmost application, a manual clock, a recorded overlay and a
// programmable pipeline. A page on the main window records the events.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "managers/recording_stop.h"
#include "platform/fake/fake_audio_host.h"
#include "platform/fake/fake_frontmost_app.h"
#include "support/wait_for.h"

namespace talvero::managers::testing {

struct RecordingFixture : ::testing::Test {
  // What the pipeline and the overlay write, declared first so it is destroyed
  // last: the application's processing worker finishes a job still queued when
  // the test ends only as the application goes, and that job writes here.
  std::mutex mutex;
  std::vector<std::string> overlay_calls;
  std::vector<ProcessingJob> jobs_;
  // Set by a test: the pipeline waits on it, or throws when `pipeline_throws`.
  std::shared_future<void> pipeline_gate;
  bool pipeline_throws = false;

  framework::testing::TestApp test_app;
  std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
  std::shared_ptr<AudioRecordingManager> manager = std::make_shared<AudioRecordingManager>();
  std::shared_ptr<platform::fake::FakeAudioHost> host = std::make_shared<platform::fake::FakeAudioHost>();
  std::shared_ptr<platform::fake::FakeFrontmostApp> front = std::make_shared<platform::fake::FakeFrontmostApp>();
  std::shared_ptr<util::ManualClock> clock = test_app.backend->manual_clock();
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
  std::unique_ptr<framework::headless::FakePage> page;

  void SetUp() override {
    sign_in(util::Json{{"authenticated", true}, {"needsOnboarding", false}, {"offline", false}});
    services->audio_host = host;
    services->frontmost_app = front;
    services->clock = clock;
    services->overlay.show_state = [this](std::string_view s) { record("state:" + std::string(s)); };
    services->overlay.show_error = [this](std::string_view s) { record("error:" + std::string(s)); };
    services->process_recording = [this](const framework::AppHandle&, const ProcessingJob& job) {
      {
        std::lock_guard lock(mutex);
        jobs_.push_back(job);
      }
      if (pipeline_gate.valid()) pipeline_gate.wait();
      if (pipeline_throws) throw std::runtime_error("pipeline failed");
    };
    services->store = state->store;
    test_app.builder.manage(state).manage(manager).manage(services);
    test_app.start();
    // The level meter's thread is detached and may outlive the fixture, so it
    // reaches the application weakly, never through `this`.
    services->overlay.panel_exists = [weak = app().weak()] {
      auto running = weak.lock();
      return running && running.get_window("recording_overlay") != nullptr;
    };
    page = std::make_unique<framework::headless::FakePage>(test_app.backend, "main");
  }

  // A recording a test leaves running is stopped here, and its job let run
  // out, so no capture thread or pipeline job reports to a fixture that is gone.
  void TearDown() override {
    if (!manager->is_recording->load()) return;
    auto stopped = stop_recording_session(app(), *manager);
    if (stopped && stopped.value()) {
      EXPECT_TRUE(wait_until_idle());
    }
  }

  void sign_in(util::Json auth) {
    state->store->record.with([&](store::StoredAppData& record) { record.cached_auth_state = std::move(auth); });
  }
  void set_setting(const std::string& key, util::Json value) {
    state->store->record.with([&](store::StoredAppData& record) { record.settings[key] = std::move(value); });
  }
  void record(std::string call) {
    std::lock_guard lock(mutex);
    overlay_calls.push_back(std::move(call));
  }
  std::vector<std::string> overlay() {
    std::lock_guard lock(mutex);
    return overlay_calls;
  }
  std::vector<ProcessingJob> handed_over() {
    std::lock_guard lock(mutex);
    return jobs_;
  }

  framework::AppHandle app() { return test_app.handle(); }
  util::Status start(TriggerSource trigger = TriggerSource::Manual) {
    return start_recording_session(app(), *manager, trigger);
  }
  std::optional<CapturedAudio> stop() {
    auto stopped = stop_recording_session(app(), *manager);
    EXPECT_TRUE(stopped);
    return stopped ? stopped.value() : std::nullopt;
  }

  // Events received by the page, after everything posted so far has run.
  std::vector<framework::headless::ReceivedEvent> events() {
    test_app.backend->drain();
    return page->received_events();
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : events()) names.push_back(e.event);
    return names;
  }
  std::vector<util::Json> payloads(std::string_view name) {
    std::vector<util::Json> out;
    for (const auto& e : events())
      if (e.event == name) out.push_back(e.payload);
    return out;
  }

  // Waits (with a deadline) for the processing flag to drop.
  bool wait_until_idle() {
    return talvero::testing::wait_for([&] { return !manager->is_processing->load(); });
  }

  // Waits (with a deadline) until the pipeline has received `count` jobs.
  bool wait_for_jobs(std::size_t count) {
    return talvero::testing::wait_for([&] { return handed_over().size() >= count; });
  }

  // A recording of `ms` on the manual clock with one buffer of audio.
  void record_for(std::chrono::milliseconds ms, float amplitude = 0.1f) {
    ASSERT_TRUE(start());
    auto stream = host->last_stream();
    ASSERT_TRUE(stream);
    stream->deliver_f32(std::vector<float>(4800, amplitude));
    clock->advance(ms);
  }
};

}  // namespace talvero::managers::testing
