// The open_application command in the application as `run` builds it, with
// the fake application catalog handed in through the run options.

#include <gtest/gtest.h>

#include <memory>

#include "app/running_app.h"
#include "framework/headless/fake_page.h"
#include "platform/fake/fake_application_catalog.h"
#include "support/temp_home.h"

namespace talvero::app {
namespace {

using util::Json;

TEST(ApplicationCommands, OpenApplicationTrimsTheNameAndAnswersTheMatch) {
  auto catalog = std::make_shared<platform::fake::FakeApplicationCatalog>();
  catalog->set_entries({{"Files", "/apps/files.desktop"}, {"Calculator", "/apps/calc.desktop"}});
  RunOptions options;
  options.applications = catalog;
  RunningApp running(testing::make_temp_dir("si") / "si.sock", std::move(options));
  ASSERT_TRUE(running.app);
  framework::headless::FakePage page(running.backend_, "main");

  auto opened = page.invoke("open_application", Json{{"appName", " \tcalculator \n"}}).get();
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value, (Json{{"success", true}, {"matchedName", "Calculator"}}));
  ASSERT_EQ(catalog->launches().size(), 1u);
  EXPECT_EQ(catalog->launches()[0].id, "/apps/calc.desktop");

  // A blank name is refused before the catalog is read.
  const int lists = catalog->list_calls();
  auto blank = page.invoke("open_application", Json{{"appName", "   "}}).get();
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.error, "No application name was provided.");
  EXPECT_EQ(catalog->list_calls(), lists);

  auto missing = page.invoke("open_application", Json{{"appName", " Xyz "}}).get();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Could not find an installed app named \"Xyz\".");
  EXPECT_EQ(catalog->launches().size(), 1u);
  EXPECT_EQ(running.stop(), 0);
}

}  // namespace
}  // namespace talvero::app
