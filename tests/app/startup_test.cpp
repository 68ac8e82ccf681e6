/*
 * Starts the application on a headless backend and checks what a start leaves behind: the main
 * window, the registered states, the command dispatcher and the single-instance socket. The tests
 * of a working start hold a RunningApp, act through its app handle or its backend, and then read
 * the window record that the backend keeps. Work queued for the application is let through with
 * drain() before the checks. The second launch and the failing setup call run() directly and judge
 * its return value, while the last test builds a bare App with an empty configuration.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/generate_context.h"
#include "app/running_app.h"
#include "app/main_window.h"
#include "commands/dispatch_command.h"
#include "app/state_lookup.h"
#include "framework/headless/fake_page.h"
#include "framework/headless/headless_backend.h"
#include "framework/services/asset_table.h"
#include "framework/window.h"
#include "support/temp_home.h"

namespace talvero::app {
namespace {

using framework::headless::HeadlessBackend;
using util::Json;

// A test in which two launches must meet calls this once and passes the same path to both.
std::filesystem::path socket_path() { return testing::make_temp_dir("si") / "si.sock"; }

TEST(Run, ReadyMakesTheConfiguredMainWindowAndRegistersBothStates) {
  RunningApp running(socket_path());
  ASSERT_TRUE(running.app);
  auto main = running.backend_->window_record("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "Talvero");
  EXPECT_EQ(main->size.width, 1100);
  EXPECT_EQ(main->size.height, 780);
  ASSERT_TRUE(main->min_size.has_value());
  EXPECT_EQ(main->min_size->width, 860);
  EXPECT_EQ(main->min_size->height, 620);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
  EXPECT_FALSE(main->destroyed);

  ASSERT_NE(get_app_state(running.app), nullptr);
  // The state is registered with a store that has no path yet, so this start has no store file to
  // read back.
  EXPECT_FALSE(get_app_state(running.app)->store->path.get().has_value());
  ASSERT_NE(get_audio_manager(running.app), nullptr);
  EXPECT_EQ(running.stop(), 0);
}

TEST(Run, PagesReachTheDispatcher) {
  RunningApp running(socket_path());
  framework::headless::FakePage page(running.backend_, "main");
  // An unknown name must still answer the page. The get() on the future would block for good if
  // the dispatcher dropped the call.
  auto unknown = page.invoke("get_Settings", Json::object()).get();
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error, "Command get_Settings not found");
  // This name is known, so the call gets past the lookup and fails on its arguments: the empty
  // object has no `text`.
  auto missing = page.invoke("copy_text", Json::object()).get();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "invalid args `text` for command `copy_text`: command copy_text missing required key text");
  auto level = page.invoke("get_audio_level", Json::object()).get();
  EXPECT_TRUE(level.ok);
  EXPECT_EQ(level.value, Json(0.0));
}

TEST(Run, ReopenBringsBackAClosedOrMinimisedMainWindow) {
  RunningApp running(socket_path());
  auto& backend = *running.backend_;

  // A minimised window still exists, so the reopen has to restore it. The second half closes the
  // window, and then the reopen has to create a new one.
  ASSERT_TRUE(running.app.get_window("main")->minimize().ok());
  backend.inject_reopen();
  backend.drain();
  EXPECT_FALSE(backend.window_record("main")->minimized);
  EXPECT_TRUE(backend.window_record("main")->focused);

  ASSERT_TRUE(running.app.get_window("main")->close().ok());
  backend.drain();
  // Proves that the window is really gone, so the next reopen can only succeed by creating it.
  EXPECT_EQ(running.app.get_window("main"), nullptr);
  backend.inject_reopen();
  backend.drain();
  auto main = backend.window_record("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_FALSE(main->destroyed);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
  // The configured width again: the new window is built from the same configuration as the first.
  EXPECT_EQ(main->size.width, 1100);
}

TEST(Run, RevealStopsAtTheFirstFailingStep) {
  RunningApp running(socket_path());
  auto& backend = *running.backend_;
  ASSERT_TRUE(running.app.get_window("main")->minimize().ok());

  // Un-minimise runs before show; focus is never reached.
  backend.fail_operation("main", "show", "show refused");
  auto revealed = reveal_main_window(running.app);
  ASSERT_FALSE(revealed.ok());
  EXPECT_EQ(revealed.error(), "show refused");
  // The step before the failure stays in effect; nothing minimises the window again.
  EXPECT_FALSE(backend.window_record("main")->minimized);
  EXPECT_FALSE(backend.window_record("main")->focused);

  ASSERT_TRUE(running.app.get_window("main")->close().ok());
  // With the window closed, revealing means creating. A refused creation hands its text to the
  // caller and leaves no window under the label.
  backend.fail_operation("main", "create", "no display");
  revealed = reveal_main_window(running.app);
  ASSERT_FALSE(revealed.ok());
  EXPECT_EQ(revealed.error(), "no display");
  EXPECT_EQ(running.app.get_window("main"), nullptr);

  // The refusal was used up by the call above, so the same call now creates and focuses the window
  // without any reset.
  EXPECT_TRUE(reveal_main_window(running.app).ok());
  EXPECT_TRUE(backend.window_record("main")->focused);
}

TEST(Run, ASecondLaunchHandsOverAndEndsWithZero) {
  auto socket = socket_path();
  RunningApp first(socket);
  // With its window closed, the first instance can show one again only by receiving the hand-over.
  ASSERT_TRUE(first.app.get_window("main")->close().ok());

  auto second_backend = std::make_shared<HeadlessBackend>();
  bool second_setup_ran = false;
  RunOptions options;
  options.single_instance_socket = socket;
  options.setup = [&](framework::AppHandle) {
    second_setup_ran = true;
    return util::Status{};
  };
  // Returns at once instead of entering an event loop, because the socket already has an owner.
  // The setup hook and the window belong to a real start, so neither may appear here.
  EXPECT_EQ(run(second_backend, std::move(options)), 0);
  EXPECT_FALSE(second_setup_ran);
  EXPECT_FALSE(second_backend->window_record("main").has_value());

  // The hand-over reaches the first instance through its socket thread.
  std::optional<framework::headless::WindowRecord> main;
  // Waits up to 500 rounds of 10 ms, about 5 seconds, since the hand-over arrives on another
  // thread at no fixed moment. Each round drains first, as the window appears only once the queued
  // work has run. The destroyed flag is checked too, because the closed window can still have a
  // record.
  for (int attempt = 0; attempt < 500; ++attempt) {
    first.backend_->drain();
    main = first.backend_->window_record("main");
    if (main && !main->destroyed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(main.has_value());
  EXPECT_FALSE(main->destroyed);
  EXPECT_TRUE(main->focused);

  EXPECT_EQ(first.stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(Run, ASetupFailureStopsTheStartWith101) {
  auto backend = std::make_shared<HeadlessBackend>();
  RunOptions options;
  options.single_instance_socket = socket_path();
  options.setup = [](framework::AppHandle) { return util::Status(util::fail("store folder is read-only")); };
  ::testing::internal::CaptureStderr();
  // run() prints the setup error to stderr, so the capture has to surround this call. The text is
  // searched for, not compared whole, which allows other output beside it.
  int code = run(backend, std::move(options));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kStartFailedStatus);
  EXPECT_NE(err.find("Failed to setup app: store folder is read-only\n"), std::string::npos) << err;
}

TEST(GenerateContext, EmbedsTheFrontEnd) {
  auto context = generate_context();
  ASSERT_NE(context.assets, nullptr);
  // Assets are looked up with a leading slash, while the window configuration names the same page
  // as "index.html".
  EXPECT_NE(context.assets->find("/index.html"), nullptr);
}

TEST(RevealMainWindow, AnswersAMissingConfigEntry) {
  auto backend = std::make_shared<HeadlessBackend>();
  framework::AppBuilder builder(backend, "test-key");
  auto built = builder.build(framework::Context{});  // no configured window
  ASSERT_TRUE(built.ok()) << built.error();
  framework::App app = std::move(built).value();
  // app.run() blocks until the application exits, so it gets its own thread. The jthread is
  // declared after app and is therefore joined before app is destroyed; the exit(0) at the end is
  // what lets that join finish.
  std::jthread loop([&] { app.run([](framework::AppHandle, const framework::RunEvent&) {}); });
  backend->wait_until_ready();

  auto revealed = reveal_main_window(app.handle());
  ASSERT_FALSE(revealed.ok());
  EXPECT_EQ(revealed.error(), "Main window config is missing");
  EXPECT_TRUE(app.handle().window_labels().empty());
  app.handle().exit(0);
}

}  // namespace
}  // namespace talvero::app
