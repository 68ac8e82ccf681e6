// How the GTK main loop fares while the sound server does not answer: a
// private PulseAudio server (run through tests/support/with_private_pulseaudio.sh,
// on a display) is stopped with SIGSTOP, then the microphone list is asked for
// the way a page asks (the command dispatcher on the main thread) and a
// recording is started the way the shortcut starts it (on the main thread).
// Printed for each: the longest gap between two runs of a 5 ms main-loop
// timer while it ran, and the time until its error answer. A measurement, not
// a benchmark: there is no floor, the figures are set against targets
// (no gap above 100 ms, the error within 3.5 s).

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "commands/dispatch_command.h"
#include "framework/app.h"
#include "framework/gtk/gtk_backend.h"
#include "managers/recording_services.h"
#include "managers/recording_start.h"
#include "platform/linux/pulse_or_alsa_host.h"
#include "store/stored_app_data.h"

namespace {

using namespace talvero;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The longest gap between two ticks of a 5 ms timer on the main loop.
class LoopWatch {
 public:
  explicit LoopWatch(framework::AppHandle app) : app_(std::move(app)) {}
  void start() { tick(); }
  void stop() { stopped_ = true; }
  double reset() {
    std::lock_guard lock(mutex_);
    double worst = worst_;
    worst_ = 0;
    last_ = Clock::now();
    return worst;
  }

 private:
  void tick() {
    {
      std::lock_guard lock(mutex_);
      auto now = Clock::now();
      if (last_ != Clock::time_point{}) worst_ = std::max(worst_, ms(now - last_));
      last_ = now;
    }
    if (!stopped_) (void)app_.run_on_main_after(std::chrono::milliseconds(5), [this] { tick(); });
  }

  framework::AppHandle app_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  Clock::time_point last_{};
  double worst_ = 0;
};

pid_t server_pid() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime) return 0;
  std::ifstream in(std::filesystem::path(runtime) / "pulse" / "pid");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// The time from the call on the main thread to the list's answer, and whether it was an error.
std::pair<double, bool> list_microphones(framework::AppHandle app) {
  auto answered = std::make_shared<std::promise<bool>>();
  auto begun = Clock::now();
  (void)app.run_on_main([app, answered] {
    framework::InvokeCall call{"get_available_microphones", util::Json::object(), "main", app,
                               framework::Responder([answered](bool ok, util::Json) { answered->set_value(ok); })};
    commands::dispatch_command(call);
  });
  bool ok = answered->get_future().get();
  return {ms(Clock::now() - begun), !ok};
}

// The time from the start on the main thread until the recording is known to
// have failed (or started).
std::pair<double, bool> start_recording(framework::AppHandle app, managers::AudioRecordingManager& manager) {
  auto begun = Clock::now();
  (void)app.run_on_main_sync(
      [&] { return managers::start_recording_session(app, manager, managers::TriggerSource::Shortcut); });
  auto settled = [&] { return !manager.pending_start.with([](auto& pending) { return pending.has_value(); }); };
  while (!settled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double took = ms(Clock::now() - begun);
  return {took, !manager.is_recording->load()};
}

}  // namespace

int main() {
  pid_t server = server_pid();
  if (server <= 0 || !std::getenv("DISPLAY")) {
    std::fprintf(stderr, "run on a display through with_private_pulseaudio.sh\n");
    return 77;
  }
  if (!framework::gtk::open_display()) return 1;

  auto state = std::make_shared<app::AppState>();
  state->store->record.with([](store::StoredAppData& record) {
    record.cached_auth_state = util::Json{{"authenticated", true}, {"offline", false}, {"needsOnboarding", false}};
    record.settings["transcriptionMode"] = "remote";
  });
  auto manager = std::make_shared<managers::AudioRecordingManager>();
  auto services = std::make_shared<managers::RecordingServices>();
  services->store = state->store;
  services->audio_host = std::make_shared<platform::linux_audio::PulseOrAlsaHost>();

  framework::AppBuilder builder(std::make_shared<framework::gtk::GtkBackend>(), "key");
  builder.manage(state).manage(manager).manage(services);
  framework::Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.stallprobe", "talvero"};
  auto app = builder.build(std::move(context));
  if (!app) return 1;

  std::jthread probe;
  std::unique_ptr<LoopWatch> watch;
  int code = app.value().run([&](framework::AppHandle handle, const framework::RunEvent& event) {
    if (event.kind != framework::RunEventKind::Ready) return;
    watch = std::make_unique<LoopWatch>(handle);
    watch->start();
    probe = std::jthread([&, handle] {
      auto [warm, warm_failed] = list_microphones(handle);
      std::printf("server answering: list %.1f ms%s\n", warm, warm_failed ? " (error)" : "");
      // The same loop with nothing asked of it, for the machine's own share of the gaps.
      watch->reset();
      std::this_thread::sleep_for(std::chrono::seconds(3));
      std::printf("idle: longest main-loop gap %.1f ms over 3 s\n", watch->reset());
      ::kill(server, SIGSTOP);
      watch->reset();
      auto [list_ms, list_failed] = list_microphones(handle);
      double list_gap = watch->reset();
      auto [start_ms, start_failed] = start_recording(handle, *manager);
      double start_gap = watch->reset();
      ::kill(server, SIGCONT);
      std::printf("server stopped: list answered in %.0f ms%s; longest main-loop gap %.1f ms\n", list_ms,
                  list_failed ? " with its error" : " (no error)", list_gap);
      std::printf("server stopped: recording start settled in %.0f ms%s; longest main-loop gap %.1f ms\n", start_ms,
                  start_failed ? " with its error" : " (started)", start_gap);
      watch->stop();
      handle.exit(0);
    });
  });
  return code;
}
