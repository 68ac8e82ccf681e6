/*
 * Drives windows through the application handle: creation, closing, visibility, focus, geometry
 * and screens. Each test owns a TestApp whose loop runs on a second thread, calls the handle from
 * the test thread, then compares the answer with the expected state or with the record the
 * headless backend keeps for that label. Screens, cursor and failures are set on the backend
 * itself, so no real display is involved.
 */
#include <gtest/gtest.h>

#include "framework/window.h"
#include "test_app.h"

namespace talvero::framework {
namespace {

using testing::TestApp;

TEST(Windows, MainWindowIsMadeFromItsConfigAtReady) {
  TestApp t;
  t.start();
  auto record = t.backend->window_record("main");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->page, "index.html");
  EXPECT_EQ(record->title, "Talvero");
  EXPECT_EQ(record->size.width, 1100);
  EXPECT_EQ(record->min_size->height, 620);
  // Centred on the 1920 x 1080 headless screen.
  EXPECT_EQ(record->position.x, 410);
  // Half of the space left over on each axis: (1920 - 1100) / 2 = 410 across and (1080 - 780) / 2
  // = 150 down.
  EXPECT_EQ(record->position.y, 150);
  EXPECT_TRUE(record->visible);
  EXPECT_TRUE(record->focused);
  EXPECT_EQ(t.handle().window_labels(), std::vector<std::string>{"main"});
}

TEST(Windows, ClosedWindowAnswersAnErrorAndCanBeMadeAgain) {
  TestApp t;
  t.start();
  auto app = t.handle();
  auto window = app.get_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->close());

  EXPECT_EQ(app.get_window("main"), nullptr);
  // The pointer taken before the close still refers to an object, so each call on it has to report
  // the missing window as an error value.
  auto shown = window->show();
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "window `main` not found");
  EXPECT_FALSE(window->is_visible());
  EXPECT_TRUE(app.run_on_main_sync([] { return 1; }));  // closing never ends the app

  auto config = app.configured_window("main");
  ASSERT_TRUE(config);
  auto again = app.create_window(*config);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(t.backend->window_record("main")->destroyed);
  EXPECT_TRUE(again.value()->is_visible().value());

  // The label is taken again by the window made above, so the same config is refused now.
  auto twice = app.create_window(*config);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "a window labelled `main` already exists");
}

TEST(Windows, InjectedFailureFailsTheNextOperationOnly) {
  TestApp t;
  t.start();
  auto window = t.handle().get_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->hide());
  // The failure is bound to one label and one operation and is used up by the first show; the
  // window stays hidden until the second one.
  t.backend->fail_operation("main", "show", "cannot show");

  auto first = window->show();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "cannot show");
  EXPECT_FALSE(window->is_visible().value());
  EXPECT_TRUE(window->show());
  EXPECT_TRUE(window->is_visible().value());

  // The label has to be free before this create, or the duplicate label would be a second reason
  // to fail.
  ASSERT_TRUE(window->close());
  t.backend->fail_operation("main", "create", "no display");
  auto created = t.handle().create_window(testing::main_window_config());
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no display");
}

TEST(Windows, StateAndGeometryFollowTheOperations) {
  TestApp t;
  t.backend->set_monitors({Monitor{"wide", {0, 0}, {3840, 2160}, 2.0}});
  t.start();
  auto window = t.handle().get_window("main");
  ASSERT_TRUE(window);

  ASSERT_TRUE(window->minimize());
  EXPECT_TRUE(window->is_minimized().value());
  EXPECT_FALSE(window->is_focused().value());
  ASSERT_TRUE(window->unminimize());
  ASSERT_TRUE(window->set_focus());
  EXPECT_TRUE(window->is_focused().value());

  // Logical units go in and physical ones come out, multiplied by the scale of 2.0: -10.5 becomes
  // -21, 20 becomes 40, 172 becomes 344 and 36 becomes 72.
  ASSERT_TRUE(window->set_position({-10.5, 20}));
  ASSERT_TRUE(window->set_size({172, 36}));
  EXPECT_EQ(window->scale_factor().value(), 2.0);
  EXPECT_EQ(window->outer_position().value().x, -21);  // physical, signed
  EXPECT_EQ(window->outer_position().value().y, 40);
  EXPECT_EQ(window->outer_size().value().width, 344u);
  EXPECT_EQ(window->outer_size().value().height, 72u);
}

// On a panel set_focus reports success and changes nothing, so its status is no proof of focus.
TEST(Windows, PanelNeverTakesTheFocus) {
  TestApp t;
  t.start();
  auto overlay = t.handle().create_window(testing::overlay_window_config());
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay.value()->show());
  ASSERT_TRUE(overlay.value()->set_focus());
  EXPECT_FALSE(overlay.value()->is_focused().value());
  EXPECT_TRUE(t.backend->window_record("main")->focused);
}

TEST(Windows, MonitorsAndCursorComeFromTheBackend) {
  TestApp t;
  t.start();
  // The first monitor listed is the primary one, although the second sits at the origin.
  t.backend->set_monitors({Monitor{"left", {-1280, 0}, {1280, 1024}, 1.0},
                           Monitor{"right", {0, 0}, {1920, 1080}, 1.5}});
  t.backend->set_cursor_position({-5, 7});
  auto app = t.handle();
  EXPECT_EQ(app.available_monitors().size(), 2u);
  EXPECT_EQ(app.primary_monitor()->name, "left");
  EXPECT_EQ(app.cursor_position().value().x, -5);
}

}  // namespace
}  // namespace talvero::framework
