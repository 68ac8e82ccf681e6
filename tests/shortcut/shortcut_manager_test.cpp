/*
 * Runs the shortcut manager on a real thread against a fake hotkey registry and checks what it
 * registers, dispatches and writes to stderr. RunningManager hands the manager its dependencies as
 * closures over its own members and then starts it; a test changes the stored setting or queues
 * events and waits until the effect shows. The registry is used by both threads, so access goes
 * through SharedRegistry's mutex, while the dispatched presses have a mutex of their own. Captured
 * stderr is compared after the manager has ended, when no more lines can come.
 */
#include "shortcut/shortcut_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/headless/fake_page.h"
#include "framework/test_app.h"
#include "managers/recording_services.h"
#include "hotkeys/hotkey.h"
#include "shortcut/fake_hotkey_registry.h"
#include "shortcut/shortcut_setting.h"
#include "support/wait_for.h"

namespace talvero::shortcut {
namespace {

using testing::FakeHotkeyRegistry;

using talvero::testing::wait_for;

TEST(ShortcutManager, HotkeyLayerThatCannotStartIsWrittenOnceAndTheManagerEnds) {
  std::atomic<int> reads = 0;
  ShortcutManagerDeps deps;
  deps.start_hotkey_layer = [](std::function<void()>) -> util::Result<std::unique_ptr<HotkeyRegistry>> {
    return util::fail("Failed to create event tap: Event tap thread terminated unexpectedly");
  };
  deps.read_hotkey_text = [&] {
    ++reads;
    return std::string("fn");
  };
  ::testing::internal::CaptureStderr();
  // A default stop token can never be stopped, and the call runs on the test's own thread. It
  // returns only because the failed start ends the manager; a manager that kept retrying would
  // hang here.
  run_shortcut_manager(deps, std::stop_token{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to initialize tessaro shortcut manager: Failed to create event tap: Event tap thread "
            "terminated unexpectedly\n");
  // The layer is started before the setting is read, so a failed start leaves the text unread.
  EXPECT_EQ(reads.load(), 0);
}

// The fake registry shared between the manager thread and the test.
class SharedRegistry final : public HotkeyRegistry {
 public:
  util::Result<hotkeys::HotkeyId> register_hotkey(const hotkeys::Hotkey& hotkey) override {
    std::lock_guard lock(mutex_);
    return fake_.register_hotkey(hotkey);
  }
  util::Status unregister_hotkey(hotkeys::HotkeyId id) override {
    std::lock_guard lock(mutex_);
    return fake_.unregister_hotkey(id);
  }
  std::optional<Event> try_recv_hotkey_event() override {
    std::lock_guard lock(mutex_);
    return fake_.try_recv_hotkey_event();
  }
  // Runs f while the mutex is held, so f must use the fake it is given and not call back into this
  // object: a std::mutex locked twice by one thread deadlocks. The plain auto return type hands
  // back a copy, not a reference that would outlive the lock.
  template <class F>
  auto with(F f) {
    std::lock_guard lock(mutex_);
    return f(fake_);
  }

 private:
  std::mutex mutex_;
  FakeHotkeyRegistry fake_;
};

// A manager on a store's shortcut setting, run on a thread of its own.
class RunningManager {
 public:
  // The raw pointer is taken before ownership moves to the manager; moving a unique_ptr leaves the
  // object where it is. From then on registry_ may be used only while the manager runs, so the
  // tests make their last registry call before stop(). The script runs before the thread starts,
  // so the very first registration already meets it.
  explicit RunningManager(std::function<void(FakeHotkeyRegistry&)> script = {}) {
    registry_ = owned_.get();
    if (script) registry_->with(script);
    deps_.start_hotkey_layer =
        [this](std::function<void()> on_events) -> util::Result<std::unique_ptr<HotkeyRegistry>> {
      // Written on the manager's thread and called from the test's. A test must therefore see a
      // registration before it queues events, since that shows the layer has been started and the
      // callback is in place.
      on_events_ = std::move(on_events);
      return std::unique_ptr<HotkeyRegistry>(std::move(owned_));
    };
    deps_.read_hotkey_text = [this] {
      ++reads;
      return shortcut_to_hotkey_text(read_shortcut_setting(store));
    };
    deps_.watch_settings = [this](util::ChangeNotifier::Listener changed) {
      return store.settings_changed.subscribe(std::move(changed));
    };
    deps_.dispatch = [this](bool pressed) -> util::Status {
      std::lock_guard lock(mutex_);
      dispatched_.push_back(pressed);
      return {};
    };
    // Started last, when the closures and the stop source the thread uses are all in place.
    ended_ = std::async(std::launch::async, [this] { run_shortcut_manager(deps_, stop_.get_token()); });
  }
  // Also covers a test that leaves early on a failed ASSERT: without the stop request, destroying
  // the future would wait for a manager that nobody told to end.
  ~RunningManager() { stop(); }

  void store_shortcut(const std::string& text) {
    // The record is changed before the listeners are told, so a manager woken by the notification
    // reads the new text and not the old one.
    store.record.with([&](store::StoredAppData& record) { record.settings["shortcut"] = text; });
    store.settings_changed.notify();
  }
  // A stop must wake the manager wherever it sleeps.
  bool stop() {
    // May be called twice, by the test and again by the destructor: a second stop request does
    // nothing, and waiting does not use up the future. The answer is false if the manager is still
    // running after ten seconds.
    stop_.request_stop();
    return ended_.valid() && ended_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  std::vector<std::string> registered() {
    return registry_->with([](FakeHotkeyRegistry& fake) {
      std::vector<std::string> texts;
      for (const auto& [id, hotkey] : fake.registered) texts.push_back(hotkeys::hotkey_display(hotkey));
      return texts;
    });
  }
  void queue_events(std::vector<HotkeyRegistry::Event> events) {
    // The events are in the queue before the wake-up call, so the woken manager finds them. The
    // call is made after the registry's lock is released, because draining needs that same lock.
    registry_->with([&](FakeHotkeyRegistry& fake) { fake.events.insert(fake.events.end(), events.begin(), events.end()); });
    on_events_();
  }
  std::vector<bool> dispatched() {
    std::lock_guard lock(mutex_);
    return dispatched_;
  }

  store::StoreCells store;
  std::atomic<int> reads = 0;
  SharedRegistry* registry_ = nullptr;

 private:
  std::unique_ptr<SharedRegistry> owned_ = std::make_unique<SharedRegistry>();
  std::function<void()> on_events_;
  ShortcutManagerDeps deps_;
  std::stop_source stop_;
  std::mutex mutex_;
  std::vector<bool> dispatched_;
  // Declared last and so destroyed first. The future of std::async blocks in its destructor until
  // the thread has finished, which keeps the members above alive for as long as the manager uses
  // them.
  std::future<void> ended_;
};

// Nothing runs on a timer while the shortcut is registered: the stored
// change alone makes the manager register the new text, and the layer's
// events alone make it dispatch them.
TEST(ShortcutManager, AStoredChangeRegistersAndEventsDispatchWithoutPolling) {
  RunningManager manager;
  // Nothing is stored yet, so the setting falls back to Fn and the first registration needs no
  // stored change.
  ASSERT_TRUE(wait_for([&] { return manager.registered() == std::vector<std::string>{"Fn"}; }));

  manager.store_shortcut("Ctrl+Shift+K");
  ASSERT_TRUE(wait_for([&] { return manager.registered() == std::vector<std::string>{"Ctrl+Shift+K"}; }))
      << ::testing::PrintToString(manager.registered());
  // The fake counts ids up from 0: Fn took 0 and Ctrl+Shift+K took 1. Of the three events, the two
  // with id 1 are dispatched.
  manager.queue_events({{0, true}, {1, true}, {1, false}});
  ASSERT_TRUE(wait_for([&] { return manager.dispatched().size() >= 2; }));
  EXPECT_EQ(manager.dispatched(), (std::vector<bool>{true, false}));  // id 0 is the old hotkey's
  // One read at the start and one for the stored change; being woken by events adds none.
  EXPECT_EQ(manager.reads.load(), 2);
  EXPECT_TRUE(manager.stop());
}

TEST(ShortcutManager, AFailingRegistrationIsRetriedUntilItSucceeds) {
  ::testing::internal::CaptureStderr();
  RunningManager manager([](FakeHotkeyRegistry& fake) { fake.register_error = "Internal error: Mutex poisoned"; });
  // No setting changes here, so the second and third calls can only be retries.
  ASSERT_TRUE(wait_for([&] { return manager.registry_->with([](auto& fake) { return fake.register_calls; }) >= 3; }));
  manager.registry_->with([](FakeHotkeyRegistry& fake) { fake.register_error.reset(); });
  ASSERT_TRUE(wait_for([&] { return manager.registered() == std::vector<std::string>{"Fn"}; }));
  EXPECT_TRUE(manager.stop());
  // At least three registrations failed, yet the message stands there once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to register shortcut: Internal error: Mutex poisoned\n");
}

// A text that does not parse cannot mend itself: the manager sleeps until
// the setting changes instead of trying it again every interval.
TEST(ShortcutManager, AnUnparsableShortcutWaitsForTheSettingToChange) {
  ::testing::internal::CaptureStderr();
  RunningManager manager;
  ASSERT_TRUE(wait_for([&] { return manager.registered() == std::vector<std::string>{"Fn"}; }));
  for (const std::string text : {"a+b", "f30"}) {
    SCOPED_TRACE(text);
    // Taken before the change, so a higher count proves the new text was read. For "f30" the
    // registry is already empty from "a+b", and the count alone shows that the manager has seen
    // it.
    const int reads = manager.reads.load();
    manager.store_shortcut(text);
    ASSERT_TRUE(wait_for([&] { return manager.reads.load() > reads && manager.registered().empty(); }));
    // The pass that found the text may still be finishing; a manager that
    // polled would make about twenty more in this time.
    const int passes = manager.registry_->with([](auto& fake) { return fake.try_recv_calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(manager.registry_->with([](auto& fake) { return fake.try_recv_calls; }), passes + 1);
  }
  manager.store_shortcut("ctrl+space");
  ASSERT_TRUE(wait_for([&] { return manager.registered() == std::vector<std::string>{"Ctrl+Space"}; }))
      << ::testing::PrintToString(manager.registered());
  EXPECT_TRUE(manager.stop());
  const std::string written = ::testing::internal::GetCapturedStderr();
  // The stored text was "a+b"; the message shows it as A+B because the keys are normalised before
  // they are parsed.
  EXPECT_NE(written.find("failed to parse shortcut 'A+B'"), std::string::npos) << written;
}

}  // namespace
}  // namespace talvero::shortcut
