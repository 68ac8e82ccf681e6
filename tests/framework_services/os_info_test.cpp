/*
 * Checks how the locale tag, the system version and their JSON form are derived from environment
 * variables and os-release text.
 */
#include "framework/services/os_info.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace talvero::framework {
namespace {

using testing::ScopedEnv;

// The tag ends at the first `.` or `@`, and `_` becomes `-`. C and POSIX name no language, so they
// give an empty tag, with or without an encoding behind them.
TEST(LocaleTag, NormalisesPosixNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"pt_BR.utf8@variant", "pt-BR"},
      {"fr", "fr"},             {"C", ""},               {"C.UTF-8", ""},
      {"POSIX", ""},            {"", ""},
  };
  for (const auto& [posix, tag] : cases) EXPECT_EQ(locale_tag(posix), tag) << posix;
}

TEST(ReadOsInfo, LocaleComesFromLcAllThenLcMessagesThenLang) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", "de_AT.UTF-8");
  ScopedEnv lang("LANG", "en_GB.UTF-8");
  EXPECT_EQ(read_os_info().locale, "de-AT");
  {
    ScopedEnv all_set("LC_ALL", "sv_SE.UTF-8");
    EXPECT_EQ(read_os_info().locale, "sv-SE");
  }
  // LC_ALL is unset again after the block above. An empty LC_MESSAGES counts as unset, so LANG
  // decides.
  ScopedEnv messages_empty("LC_MESSAGES", "");
  EXPECT_EQ(read_os_info().locale, "en-GB");
}

// Without a VERSION_ID the answer is empty; BUILD_ID does not stand in for it.
TEST(OsReleaseVersion, ReadsVersionIdWithOrWithoutQuotes) {
  EXPECT_EQ(os_release_version("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n"), "12");
  EXPECT_EQ(os_release_version("ID=arch\nVERSION_ID=2024.01\n"), "2024.01");
  EXPECT_EQ(os_release_version("ID=arch\nBUILD_ID=rolling\n"), "");
}

TEST(OsInfoJson, HasTheFixedLinuxValuesAndNullForAnUnknownLocale) {
  OsInfo info;
  info.arch = "x86_64";
  info.version = "12";
  util::Json json = os_info_json(info);
  EXPECT_EQ(json, util::Json::parse(R"({"platform":"linux","family":"unix","arch":"x86_64","type":"linux",
      "version":"12","eol":"\n","exe_extension":"","locale":null})"));
  info.locale = "en-US";
  EXPECT_EQ(os_info_json(info)["locale"], "en-US");
}

}  // namespace
}  // namespace talvero::framework
