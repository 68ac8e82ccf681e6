#include "framework/services/paths.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace talvero::framework {
namespace {

using testing::ScopedEnv;

TEST(AppDataDir, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* xdg_data_home;  // null: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/x/data/com.talverohq.desktop"},
      {nullptr, "/h/.local/share/com.talverohq.desktop"},
      {"", "/h/.local/share/com.talverohq.desktop"},
      // A relative value is not a valid base folder and is ignored.
      {"relative/data", "/h/.local/share/com.talverohq.desktop"},
  };
  ScopedEnv home("HOME", "/h");
  for (const auto& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.xdg_data_home);
    auto dir = app_data_dir("com.talverohq.desktop");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(dir.value(), c.expected) << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
  }
}

TEST(HomeDir, UnknownWithoutHomeOrPasswordEntry) {
  ScopedEnv home("HOME", nullptr);
  // No account has this id, so there is no password entry to fall back on.
  constexpr uid_t kNoSuchUser = 0x7ffffff0;
  auto dir = home_dir(kNoSuchUser);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), "unknown path");
}

TEST(AppDataDir, CreatesNothing) {
  auto dir = app_data_dir("com.example.nothing-made");
  ASSERT_TRUE(dir.ok());
  EXPECT_FALSE(std::filesystem::exists(dir.value()));
}

}  // namespace
}  // namespace talvero::framework
