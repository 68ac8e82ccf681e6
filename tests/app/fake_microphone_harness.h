#pragma once
// The application harness with the recording services on a fake microphone
// and the overlay's context, for tests that record through the setup hook's
// wiring.

#include <future>
#include <memory>

#include "app/app_harness.h"
#include "managers/recording_services.h"
#include "overlay/overlay_context.h"
#include "platform/fake/fake_audio_host.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_key_sender.h"

namespace talvero::testing {

class FakeMicrophoneHarness : public AppHarness {
 protected:
  // Hands the recording services and the overlay's context to the
  // application; call before start().
  void manage_recording_services() {
    recording->audio_host = host;
    recording->store = state->store;
    recording->clock = app.backend->manual_clock();
    app.builder.manage(recording);
    app.builder.manage(std::make_shared<overlay::OverlayContext>());
  }

  // Starts the application with the fake clipboard and key sender, signed
  // in, transcribing in the cloud and keeping no cloud backup.
  void start_for_cloud_dictation() {
    manage_recording_services();
    app.builder.manage(std::shared_ptr<platform::Clipboard>(clipboard));
    app.builder.manage(std::shared_ptr<platform::KeySender>(keys));
    start();
    sign_in();
    state->store->record.with([](store::StoredAppData& record) {
      record.settings["transcriptionMode"] = "remote";
      record.settings["cloudBackupEnabled"] = false;
    });
  }

  // Waits until the processing jobs queued so far have run: they read the
  // store and the state that this harness frees at its tear-down.
  void finish_processing() {
    std::promise<void> done;
    if (recording->worker && recording->worker->submit([&done] { done.set_value(); })) done.get_future().wait();
  }

  std::shared_ptr<managers::RecordingServices> recording = std::make_shared<managers::RecordingServices>();
  std::shared_ptr<platform::fake::FakeAudioHost> host = std::make_shared<platform::fake::FakeAudioHost>();
  std::shared_ptr<platform::fake::FakeClipboard> clipboard = std::make_shared<platform::fake::FakeClipboard>();
  std::shared_ptr<platform::fake::FakeKeySender> keys = std::make_shared<platform::fake::FakeKeySender>();
};

}  // namespace talvero::testing
