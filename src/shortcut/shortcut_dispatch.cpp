/*
 * Splits each shortcut event into a part done on the caller's thread and a part done on a
 * recording thread. dispatch announces the event and, if that was accepted, queues it;
 * apply_until_closed takes the queue in runs and applies each run to the recording. The returned
 * dispatcher's copies share one RecordingThread, which owns the queue's sending end and the
 * thread.
 */
#include "shortcut/shortcut_dispatch.h"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "managers/recording_services.h"
#include "shortcut/shortcut_event.h"
#include "util/channel.h"
#include "util/guard.h"

namespace talvero::shortcut {

namespace {

struct ManagedParts {
  framework::AppHandle app;
  std::shared_ptr<managers::AudioRecordingManager> manager;
  std::shared_ptr<store::StoreCells> store;
};

std::optional<ManagedParts> managed_parts(const framework::WeakAppHandle& weak) {
  framework::AppHandle app = weak.lock();
  if (!app) return std::nullopt;
  auto manager = app.state<managers::AudioRecordingManager>();
  auto services = app.state<managers::RecordingServices>();
  // Two kinds of absence are kept apart: no application gives nullopt, which dispatch reports as a
  // failure, while a missing manager or store gives null pointers, and dispatch then drops the
  // event and still succeeds.
  if (!manager || !services || !services->store) return ManagedParts{app, nullptr, nullptr};
  return ManagedParts{app, std::move(manager), services->store};
}

// Applies what arrives, taking everything queued meanwhile as one run.
void apply_until_closed(const framework::WeakAppHandle& weak, util::Receiver<bool>& events) {
  while (auto first = events.recv()) {
    std::vector<bool> presses{*first};
    while (auto next = events.try_recv()) presses.push_back(*next);
    auto parts = managed_parts(weak);
    // The run is dropped, but the loop goes on, so the thread still ends only when the queue is
    // closed.
    if (!parts || !parts->manager) continue;
    (void)util::guarded("shortcut recording", [&] {
      apply_shortcut_events(parts->app, *parts->manager, *parts->store, presses);
    });
  }
}

// Owns the thread; the last dispatcher copy closes the queue and waits for it.
class RecordingThread {
 public:
  RecordingThread(framework::WeakAppHandle app, util::Sender<bool> sender, std::thread thread)
      : app_(std::move(app)), sender_(std::move(sender)), thread_(std::move(thread)) {}
  ~RecordingThread() {
    // Must come before the join: the thread leaves its loop only when recv finds the queue closed,
    // so joining first would wait forever.
    sender_.reset();
    if (thread_.joinable()) thread_.join();
  }
  RecordingThread(const RecordingThread&) = delete;
  RecordingThread& operator=(const RecordingThread&) = delete;

  util::Status dispatch(bool pressed) {
    auto parts = managed_parts(app_);
    if (!parts) return util::fail(std::string(framework::kLoopNotRunningText));
    if (!parts->manager) return {};
    if (announce_shortcut_event(parts->app, *parts->manager, *parts->store, pressed)) (void)sender_.send(pressed);
    return {};
  }

 private:
  framework::WeakAppHandle app_;
  util::Sender<bool> sender_;
  std::thread thread_;
};

}  // namespace

DispatchShortcutEvent dispatch_to_recording_thread(framework::WeakAppHandle app) {
  auto [sender, receiver] = util::make_channel<bool>();
  std::thread thread;
  try {
    thread = std::thread([app, receiver = std::move(receiver)]() mutable { apply_until_closed(app, receiver); });
  } catch (const std::system_error& error) {
    std::string text = std::string("cannot start the shortcut's recording thread: ") + error.what();
    // No thread exists here, so this dispatcher just repeats the failure on every call; the text
    // is captured by copy because it outlives this function.
    return [text](bool) -> util::Status { return util::fail(text); };
  }
  auto owner = std::make_shared<RecordingThread>(std::move(app), std::move(sender), std::move(thread));
  return [owner](bool pressed) { return owner->dispatch(pressed); };
}

}  // namespace talvero::shortcut
