/*
 * Takes an application on the headless backend from build to exit and compares what its services,
 * hooks and event handler recorded with the expected order. LoggingService instances write their
 * init and cleanup calls into a shared ServiceLog, which a test reads once the steps it is about
 * are over. Tests that need a running loop go through TestApp's start and stop, while others build
 * the app directly and look at it without one. The MainThread tests post tasks and timers through
 * an AppHandle, then drain the backend or move its manual clock before they check the effects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/headless/fake_page.h"
#include "test_app.h"

namespace talvero::framework {
namespace {

using testing::TestApp;

// Shared record of what the services were asked to do, in order.
struct ServiceLog {
  // Guards the lines, because entries come from worker threads as well as the main thread, as in
  // the setup hook test.
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  // The copy is made under the lock, so a test can compare it while another thread still adds
  // lines.
  std::vector<std::string> get() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

// A service whose outcome is fixed by its constructor: an empty failure text lets init succeed,
// another text becomes its error. Init is logged before that choice, so a failing service still
// leaves an "init" line, and a missing "cleanup" line then shows that it was not cleaned up.
class LoggingService final : public Service {
 public:
  LoggingService(std::shared_ptr<ServiceLog> log, std::string name, std::string failure = "",
                 bool hands_over = false)
      : log_(std::move(log)), name_(std::move(name)), failure_(std::move(failure)),
        hands_over_(hands_over) {}
  std::string name() const override { return name_; }
  util::Status init(AppHandle) override {
    log_->add("init " + name_);
    if (!failure_.empty()) return util::fail(failure_);
    return {};
  }
  void cleanup() override { log_->add("cleanup " + name_); }
  bool handed_over() const override { return hands_over_; }

 private:
  std::shared_ptr<ServiceLog> log_;
  std::string name_;
  std::string failure_;
  bool hands_over_;
};

TEST(AppLifecycle, ServicesStartInOrderAndCleanUpOnceInReverse) {
  auto log = std::make_shared<ServiceLog>();
  TestApp t;
  for (const char* name : {"a", "b", "c"}) {
    t.builder.service(std::make_unique<LoggingService>(log, name));
  }
  t.start();

  // The code given to stop comes back as the result of the run.
  EXPECT_EQ(t.stop(7), 7);
  t.handle().exit(3);  // a later exit finds no loop: no second clean-up
  EXPECT_EQ(log->get(), (std::vector<std::string>{"init a", "init b", "init c", "cleanup c",
                                                  "cleanup b", "cleanup a"}));
  EXPECT_EQ(t.events(), (std::vector<RunEventKind>{RunEventKind::Ready, RunEventKind::Exit}));
}

TEST(AppLifecycle, FirstFailingServiceIsTheBuildError) {
  auto log = std::make_shared<ServiceLog>();
  auto backend = std::make_shared<headless::HeadlessBackend>();
  AppBuilder builder(backend, "k");
  builder.service(std::make_unique<LoggingService>(log, "a"))
      .service(std::make_unique<LoggingService>(log, "b", "b broke"))
      .service(std::make_unique<LoggingService>(log, "c", "c broke"));

  auto built = builder.build(testing::test_context());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "b broke");
  // Only what had started is undone: "b" failed in its own init and gets no cleanup, and "c" is
  // never asked, so its error cannot replace the first one.
  EXPECT_EQ(log->get(), (std::vector<std::string>{"init a", "init b", "cleanup a"}));
}

TEST(AppLifecycle, HandedOverLaunchMakesNothing) {
  auto log = std::make_shared<ServiceLog>();
  TestApp t;
  t.builder.service(std::make_unique<LoggingService>(log, "a"))
      .service(std::make_unique<LoggingService>(log, "single-instance", "", true))
      .service(std::make_unique<LoggingService>(log, "c"));
  bool setup_ran = false;
  t.builder.setup([&](AppHandle) -> util::Status {
    setup_ran = true;
    return {};
  });

  // A hand-over is not a build error. Build succeeds, the caller asks handed_over(), and run then
  // answers 0 although no main window was made and the hook did not run.
  auto built = t.builder.build(testing::test_context());
  ASSERT_TRUE(built);
  EXPECT_TRUE(built.value().handed_over());
  EXPECT_EQ(built.value().run([](AppHandle, const RunEvent&) {}), 0);
  EXPECT_FALSE(setup_ran);
  EXPECT_FALSE(t.backend->window_record("main"));
  // The handed-over service is not cleaned up: its socket belongs to the other instance.
  EXPECT_EQ(log->get(), (std::vector<std::string>{"init a", "init single-instance", "cleanup a"}));
}

TEST(AppLifecycle, StateRegistryAnswersManagedTypesOnly) {
  TestApp t;
  t.builder.manage(std::make_shared<int>(42));
  auto built = t.builder.build(testing::test_context());
  ASSERT_TRUE(built);
  auto app = built.value().handle();

  ASSERT_TRUE(app.state<int>());
  EXPECT_EQ(*app.state<int>(), 42);
  EXPECT_EQ(app.state<int>(), app.state<int>());  // the same shared value, not a copy
  // Lookup goes by exact type: the managed int is not converted, and an unknown type answers null.
  EXPECT_EQ(app.state<double>(), nullptr);
}

TEST(AppLifecycle, WindowsAreMadeBeforeSetupAndSetupBeforeReady) {
  TestApp t;
  bool main_existed_in_setup = false;
  bool setup_on_main = false;
  t.builder.setup([&](AppHandle app) -> util::Status {
    // Both flags have to be taken inside the hook, because after start the window would exist
    // whichever of the two came first.
    main_existed_in_setup = t.backend->window_record("main").has_value();
    setup_on_main = app.is_main_thread();
    return {};
  });
  t.start();
  EXPECT_TRUE(main_existed_in_setup);
  EXPECT_TRUE(setup_on_main);
  EXPECT_EQ(t.events(), std::vector<RunEventKind>{RunEventKind::Ready});
}

// A blocking step of the setup hook lets the loop go on (a task posted then
// runs), but a page command that comes meanwhile must not run before the
// hook has finished.
TEST(AppLifecycle, CommandsWaitForTheSetupHookWhileItLetsTheLoopServe) {
  TestApp t;
  auto log = std::make_shared<ServiceLog>();
  // Lives outside the hook because the answer comes only after the hook has returned. Waiting for
  // it inside the job would never end, as the command is held back until then.
  std::future<headless::BridgeReply> reply;
  t.builder.invoke_handler([log](InvokeCall& call) {
    log->add("command " + call.name);
    call.responder.resolve(nullptr);
    return true;
  });
  t.builder.setup([&](AppHandle app) -> util::Status {
    // The job blocks on a task that only the main loop can run. If the loop were not served
    // meanwhile, the hook would hang here and "setup end" would never be logged.
    app.run_while_serving([&] {
      log->add(app.is_main_thread() ? "job on the main thread" : "job on a worker");
      headless::FakePage page(t.backend, "main");
      reply = page.invoke("ping", util::Json::object());
      // Queued after the request, so it runs once the request was handed on.
      std::promise<void> served;
      (void)app.run_on_main([&] {
        log->add("posted task");
        served.set_value();
      });
      // Holds the job until the posted task has run. Without this wait the hook could finish first
      // and "setup end" might come before "posted task".
      served.get_future().wait();
    });
    log->add("setup end");
    return {};
  });
  t.start();
  // The wait has a limit, so a lost answer fails the test instead of blocking it in get().
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(reply.get().ok);
  EXPECT_EQ(log->get(),
            (std::vector<std::string>{"job on a worker", "posted task", "setup end", "command ping"}));
}

TEST(AppLifecycle, SetupErrorStopsWith101) {
  TestApp t;
  t.builder.setup([](AppHandle) -> util::Status { return util::fail("store broke"); });
  ::testing::internal::CaptureStderr();
  t.start();
  // The run ends by itself after the failed hook, so the test waits for its code instead of asking
  // for a stop, and takes the captured text only afterwards.
  int code = t.wait_for_end();
  auto err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(code, 101);
  EXPECT_NE(err.find("Failed to setup app: store broke\n"), std::string::npos);
  EXPECT_EQ(t.events(), std::vector<RunEventKind>{RunEventKind::Exit});  // no Ready
  // The window was made before the hook failed, so its record exists and must be marked as
  // destroyed.
  EXPECT_TRUE(t.backend->window_record("main")->destroyed);
}

TEST(AppLifecycle, WindowFailureAtStartStopsWith101) {
  TestApp t;
  // Set before start, because the main window is created while the app starts. Its error is
  // reported behind the same prefix as that of a setup hook.
  t.backend->fail_operation("main", "create", "no display");
  ::testing::internal::CaptureStderr();
  t.start();
  int code = t.wait_for_end();
  auto err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_NE(err.find("Failed to setup app: no display"), std::string::npos);
}

TEST(AppLifecycle, ReopenReachesTheHandler) {
  TestApp t;
  t.start();
  t.backend->inject_reopen();
  t.backend->drain();
  EXPECT_EQ(t.events(), (std::vector<RunEventKind>{RunEventKind::Ready, RunEventKind::Reopen}));
}

TEST(AppLifecycle, ExitWithoutLoopCleansUpOnceAndRecordsTheCode) {
  auto log = std::make_shared<ServiceLog>();
  TestApp t;
  t.builder.service(std::make_unique<LoggingService>(log, "a"));
  auto built = t.builder.build(testing::test_context());
  ASSERT_TRUE(built);
  auto app = built.value();

  // The first exit runs the cleanup and fixes the code at 5. The second changes neither, and the
  // later run returns the recorded 5.
  app.handle().exit(5);
  app.handle().exit(6);
  EXPECT_EQ(t.backend->exit_code(), 5);
  EXPECT_EQ(log->get(), (std::vector<std::string>{"init a", "cleanup a"}));
  EXPECT_EQ(app.run([](AppHandle, const RunEvent&) {}), 5);  // nothing left to run
}

TEST(MainThread, RunOnMainKeepsOrderAndRunsInlineOnMain) {
  TestApp t;
  t.start();
  auto app = t.handle();
  std::vector<int> seen;  // touched on the main thread only
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(app.run_on_main([&seen, i] { seen.push_back(i); }));
  // The tasks were posted from the test's own thread, so it waits for the queue here before it
  // reads the vector, which has no lock.
  t.backend->drain();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);

  // The inner task is posted from the main thread and must have run when run_on_main returns. Were
  // it queued instead, `ran` would still be false when it is read.
  auto inline_ran = app.run_on_main_sync([app] {
    bool ran = false;
    auto status = app.run_on_main([&ran] { ran = true; });
    return status.ok() && ran && app.is_main_thread();
  });
  ASSERT_TRUE(inline_ran);
  EXPECT_TRUE(inline_ran.value());
  EXPECT_FALSE(app.is_main_thread());
}

TEST(MainThread, TimersRunInDueOrderOnTheManualClock) {
  using std::chrono::milliseconds;
  TestApp t;
  t.start();
  auto app = t.handle();
  // The application's clock is the backend's manual clock: a timer sees the
  // instant it was due at, and moving the clock itself runs the timers.
  ASSERT_EQ(app.clock(), t.backend->manual_clock());
  const util::SteadyTime start = app.clock()->steady_now();
  std::vector<std::string> seen;  // touched on the main thread only
  // Stamps a name with the milliseconds since start, so "80@80" means that the timer named 80 saw
  // the clock at 80 ms.
  auto mark = [&seen, app, start](std::string name) {
    seen.push_back(name + "@" +
                   std::to_string(std::chrono::duration_cast<milliseconds>(app.clock()->steady_now() - start).count()));
  };
  ASSERT_TRUE(app.run_on_main_after(milliseconds(200), [mark] { mark("200"); }));
  ASSERT_TRUE(app.run_on_main_after(milliseconds(80), [mark, app] {
    mark("80");
    // Set by a running timer and due before the end of the same advance.
    (void)app.run_on_main_after(milliseconds(20), [mark] { mark("100"); });
  }));
  // Due at the same instant as the timer before it, so the expected order shows that ties run in
  // the order they were set.
  ASSERT_TRUE(app.run_on_main_after(milliseconds(80), [mark] { mark("80b"); }));

  // Stops one millisecond before the first timers are due.
  t.backend->advance_time(milliseconds(79));
  EXPECT_TRUE(seen.empty());
  // 79 + 21 = 100 ms. Both timers due at 80 run first, then the one set at 80 with a delay of 20,
  // which is due exactly at 100. The 200 ms timer stays pending.
  t.backend->manual_clock()->advance(milliseconds(21));
  EXPECT_EQ(seen, (std::vector<std::string>{"80@80", "80b@80", "100@100"}));
  EXPECT_EQ(t.backend->elapsed(), milliseconds(100));
  EXPECT_EQ(t.backend->pending_timers(), 1u);
  t.stop(0);
  // A timer never outlives the loop.
  EXPECT_EQ(t.backend->pending_timers(), 0u);
  EXPECT_FALSE(app.run_on_main_after(milliseconds(1), [] {}));
}

TEST(MainThread, EverythingAfterTheLoopEndedAnswersNotRunning) {
  TestApp t;
  t.start();
  auto app = t.handle();
  t.stop(0);

  auto posted = app.run_on_main([] {});
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(), "event loop is not running");
  // Must answer at once, since waiting for the result of a loop that has ended would never return.
  auto sync = app.run_on_main_sync([] { return 1; });
  ASSERT_FALSE(sync);
  EXPECT_EQ(sync.error(), "event loop is not running");
  auto emitted = app.emit("some-event", nullptr);
  ASSERT_FALSE(emitted);
  EXPECT_EQ(emitted.error(), "event loop is not running");
  // This lookup has no error text to give back, so it answers null.
  EXPECT_EQ(app.get_window("main"), nullptr);
}

}  // namespace
}  // namespace talvero::framework
