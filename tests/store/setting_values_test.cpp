/*
 * Checks the typed views of the stored settings. read_shortcut_settings and read_setting_values
 * start from the same record and must agree on the shortcut and push-to-talk, even for values no
 * settings page would write. SettingValues is also built directly from JSON, to show that a value
 * of the wrong kind reads as its default.
 */
#include "store/setting_values.h"

#include <gtest/gtest.h>

#include <string>

#include "store/store_cells.h"

namespace talvero::store {
namespace {

using util::Json;

// The shortcut manager's cheap reader must read exactly what the whole
// normalised settings say, whatever a hand-edited store holds.
TEST(ReadShortcutSettings, AgreesWithTheWholeSettings) {
  struct Case {
    const char* what;
    Json stored;
    ShortcutSettings expected;
  };
  // Two repairs meet here: normalising turns "HoldAlt" and "" into "Fn", but it leaves a number
  // such as 5 in place, so the reader itself must fall back to the default for that.
  const Case cases[] = {
      {"nothing stored", Json::object(), {"Fn", true}},
      {"not an object", Json::array({1, 2}), {"Fn", true}},
      {"a chosen shortcut, push-to-talk off",
       Json{{"shortcut", "Ctrl+Space"}, {"pushToTalkEnabled", false}},
       {"Ctrl+Space", false}},
      {"retired shortcuts become Fn", Json{{"shortcut", "HoldAlt"}}, {"Fn", true}},
      {"an empty shortcut becomes Fn", Json{{"shortcut", ""}}, {"Fn", true}},
      {"nulls take the defaults", Json{{"shortcut", nullptr}, {"pushToTalkEnabled", nullptr}}, {"Fn", true}},
      {"values of the wrong kind read as the defaults",
       Json{{"shortcut", 5}, {"pushToTalkEnabled", "no"}},
       {"Fn", true}},
  };
  for (const Case& c : cases) {
    StoreCells store;
    store.record.with([&](StoredAppData& record) {
      // Stored as it is, without normalising, so each reader has to cope with the raw value on its
      // own.
      record.settings = c.stored;
      record.transcription_history = {Json{{"id", "1"}, {"text", "kept out of the way"}}};
    });
    ShortcutSettings cheap = read_shortcut_settings(store);
    SettingValues whole = read_setting_values(store);
    // Compared with the fixed value as well as with the other reader, since two readers with the
    // same mistake would still agree.
    EXPECT_EQ(cheap, c.expected) << c.what;
    EXPECT_EQ(cheap, (ShortcutSettings{whole.shortcut(), whole.push_to_talk_enabled()})) << c.what;
  }
}

TEST(SettingValues, StoredValuesOfTheRightKindElseTheDefaults) {
  SettingValues defaults(Json::object());
  EXPECT_EQ(defaults.transcription_mode(), "local");
  EXPECT_TRUE(defaults.cloud_backup_enabled());
  EXPECT_EQ(defaults.language(), "en");
  // language() falls back to "en", while language_text() stays empty so that a caller can tell a
  // stored text from the default.
  EXPECT_EQ(defaults.language_text(), std::nullopt);
  EXPECT_TRUE(defaults.launch_at_startup());
  EXPECT_EQ(defaults.selected_microphone(), std::nullopt);
  EXPECT_EQ(defaults.stt_engine(), "parakeet");
  EXPECT_EQ(defaults.ai_cleanup_level(), "balanced");

  // Each value differs from the default checked above, so a getter that ignored the stored value
  // would fail.
  SettingValues stored(Json{{"transcriptionMode", "remote"},
                            {"language", "de"},
                            {"launchAtStartup", false},
                            {"selectedMicrophone", "USB Mic"},
                            {"sttEngine", "canary"},
                            {"aiCleanup", {{"level", "high"}}}});
  EXPECT_EQ(stored.transcription_mode(), "remote");
  EXPECT_EQ(stored.language(), "de");
  EXPECT_EQ(stored.language_text(), "de");
  EXPECT_FALSE(stored.launch_at_startup());
  EXPECT_EQ(stored.selected_microphone(), "USB Mic");
  EXPECT_EQ(stored.stt_engine(), "canary");
  EXPECT_EQ(stored.ai_cleanup_level(), "high");

  // Normalising keeps these as they are; the view reads them as the defaults.
  SettingValues odd(Json{{"language", 3}, {"launchAtStartup", "no"}, {"aiCleanup", "x"}, {"selectedMicrophone", 7}});
  // The number 3 survives normalising, so the fallback to "en" has to happen in the getter.
  EXPECT_EQ(odd.language(), "en");
  EXPECT_EQ(odd.language_text(), std::nullopt);
  EXPECT_TRUE(odd.launch_at_startup());
  EXPECT_EQ(odd.ai_cleanup_level(), "balanced");
  EXPECT_EQ(odd.selected_microphone(), std::nullopt);
}

}  // namespace
}  // namespace talvero::store
