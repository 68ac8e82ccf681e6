// The GTK main loop as the framework's main thread: tasks posted from other
// threads run in order, timers run, an exit asked for while starting ends the
// loop, and nothing is accepted once it has ended.

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "gtk_test_support.h"

namespace talvero::framework::gtk {
namespace {

Context empty_context() {
  Context context;
  context.identity = {"Talvero", "0.0.1", "com.talverohq.test", "talvero"};
  return context;
}

TEST(GtkLoop, RunsTasksInOrderAndNothingAfterTheEnd) {
  TALVERO_REQUIRE_DISPLAY();
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  auto app = builder.build(empty_context());
  ASSERT_TRUE(app) << app.error();

  std::vector<int> order;
  std::jthread sender;
  bool inline_on_main = false;
  int code = app.value().run([&](AppHandle handle, const RunEvent& event) {
    if (event.kind != RunEventKind::Ready) return;
    // On the main thread a task runs at once.
    (void)handle.run_on_main([&] { inline_on_main = true; });
    // The timer is set by a task queued behind the 200, so it starts once
    // they have run: an exit ends the loop with whatever is still queued, and
    // a loaded machine may not reach all 200 within any fixed delay.
    sender = std::jthread([&, handle] {
      for (int i = 0; i < 200; ++i) (void)handle.run_on_main([&order, i] { order.push_back(i); });
      (void)handle.run_on_main([handle] {
        (void)handle.run_on_main_after(std::chrono::milliseconds(30), [handle] { handle.exit(7); });
      });
    });
  });
  sender.join();

  EXPECT_EQ(code, 7);
  EXPECT_TRUE(inline_on_main);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  auto handle = app.value().handle();
  auto late = std::async(std::launch::async, [handle] { return handle.run_on_main([] {}); }).get();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "event loop is not running");
}

TEST(GtkLoop, ExitDuringSetupEndsTheLoop) {
  TALVERO_REQUIRE_DISPLAY();
  AppBuilder builder(std::make_shared<GtkBackend>(), "key");
  builder.setup([](AppHandle) -> util::Status { return util::fail("no store"); });
  auto app = builder.build(empty_context());
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(app.value().run([](AppHandle, const RunEvent&) {}), 101);
}

}  // namespace
}  // namespace talvero::framework::gtk
