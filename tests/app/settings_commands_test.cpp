/*
 * Drives the settings commands of a started application through a page and checks an update in up
 * to three places: the snapshot it answers, the record in the store file, and the calls it causes
 * outside (backend requests, launch-at-login calls, the microphone name). The fixture starts the
 * application before each test, so the lists of launch calls begin with the one made by the start.
 * Tests that need the cloud sign in first and wait for the expected number of changes before they
 * count requests.
 */
#include "commands/settings_commands.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/app_harness.h"
#include "store/load_store.h"
#include "store/settings.h"
#include "support/nested_json.h"

namespace talvero::commands {
namespace {

using testing::AppHarness;
using util::Json;

class SettingsCommands : public AppHarness {
 protected:
  void SetUp() override {
    AppHarness::SetUp();
    start();
  }
  // Gives the answered value alone; tests that expect a refusal call invoke, whose reply also
  // carries ok and error.
  Json update(const Json& settings) { return answer("update_settings", Json{{"settings", settings}}); }
};

TEST_F(SettingsCommands, TheWholeObjectPushesExactlyTheCleanedListsWhenSignedInWithBackupOn) {
  sign_in("tok");
  Json settings = answer("get_settings");
  // Cleaning trims " teh " to "teh" and drops the second entry, whose "from" is empty.
  settings["dictionary"] = Json::array({{{"from", " teh "}, {"to", "the"}}, {{"from", ""}, {"to", "x"}}});
  // Once trimmed, the second word differs from the first only in case, so one entry is left, in
  // the first spelling.
  settings["promptWords"] = Json::array({"Kubernetes", " kubernetes "});
  Json snapshot = update(settings);
  EXPECT_EQ(snapshot["dictionary"], Json::array({{{"from", "teh"}, {"to", "the"}}}));

  ASSERT_EQ(wait_for_changes(2).size(), 2u);
  auto dictionary = backend.requests_to("PUT", "/cloud/dictionary");
  auto words = backend.requests_to("PUT", "/cloud/prompt-words");
  ASSERT_EQ(dictionary.size(), 1u);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(dictionary[0].body, R"({"items":[{"from":"teh","to":"the"}]})");
  EXPECT_EQ(words[0].body, R"({"items":["Kubernetes"]})");
  EXPECT_EQ(dictionary[0].header("Authorization"), "Bearer tok");
}

TEST_F(SettingsCommands, SwitchingBackupOffDeletesTheCloudDataOnceAndPushesNothing) {
  sign_in();
  Json settings = answer("get_settings");
  settings["cloudBackupEnabled"] = false;
  update(settings);                                   // on -> off: one deletion
  update(Json{{"cloudBackupEnabled", false}});        // off -> off: nothing
  update(Json{{"language", "de"}});                   // no list key: nothing
  update(Json{{"cloudBackupEnabled", true}, {"promptWords", Json::array({"Zed"})}});  // one push

  // Four updates may cause two changes in all: the deletion from the first and the push from the
  // last. The separate counts below tell one of each from two of a kind.
  auto changes = wait_for_changes(2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(backend.requests_to("DELETE", "/cloud/all-data").size(), 1u);
  EXPECT_EQ(backend.requests_to("PUT", "/cloud/prompt-words").size(), 1u);
}

TEST_F(SettingsCommands, APartialObjectChangesOnlyItsKeysAndIsSaved) {
  Json before = answer("get_settings");
  Json after = update(Json{{"language", "de"}, {"aiCleanup", {{"enabled", true}}}, {"recentLanguages", {"de"}}});
  Json expected = before;
  expected["language"] = "de";
  expected["aiCleanup"] = {{"enabled", true}};  // replaced whole
  expected["recentLanguages"] = {"de"};
  // Comparing whole snapshots also catches a change to a key the update did not name.
  EXPECT_EQ(after, expected);
  EXPECT_EQ(stored_record()["settings"]["language"], "de");
  EXPECT_EQ(launch_calls(), std::vector<bool>{true});  // only the start's call
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(SettingsCommands, AValueThatIsNoObjectMergesNothingAndTouchesNothing) {
  Json before = answer("get_settings");
  // The empty object is a valid value with no keys; like the three that are no objects, it must
  // succeed and answer the unchanged settings.
  for (const Json& given : {Json(nullptr), Json::array({1}), Json("text"), Json::object()}) {
    SCOPED_TRACE(given.dump());
    EXPECT_EQ(update(given), before);
  }
  EXPECT_EQ(launch_calls(), std::vector<bool>{true});
  EXPECT_EQ(microphone(), std::nullopt);
}

// A settings value too deep for the store file must not be saved: the next
// start would find the file unreadable and reset the settings and history.
TEST_F(SettingsCommands, AValueTooDeepForTheStoreIsRefusedAndARestartLosesNothing) {
  update(Json{{"language", "de"}});
  struct Case {
    int levels;  // of the value; the settings object and the record add two
    bool kept;
  };
  // With the two outer levels, 126 makes 128 and just fits, while 127 makes 129 and is refused.
  // 129 is too deep even by itself.
  for (const Case c : {Case{126, true}, Case{127, false}, Case{129, false}}) {
    SCOPED_TRACE(c.levels);
    auto reply = invoke("update_settings", Json{{"settings", {{"deep", testing::nested_arrays(c.levels)}}}});
    EXPECT_EQ(reply.ok, c.kept);
    if (!c.kept) {
      EXPECT_EQ(reply.error, "nesting deeper than 128 levels");
    }

    auto restarted = store::load_store(store_dir(), store::default_settings(), util::ManualClock());
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    EXPECT_EQ(restarted.value().data.settings["language"], "de");
    // The kept case runs first, so after both refusals the file must still hold its 126 levels.
    EXPECT_EQ(restarted.value().data.settings["deep"], testing::nested_arrays(126));
  }
}

TEST_F(SettingsCommands, LaunchAtLoginIsAppliedForABooleanOnlyAndItsFailureStoresNothing) {
  // A text is no boolean, so this makes no launch call; the two calls expected below are the
  // start's and the next update's.
  update(Json{{"launchAtStartup", "false"}});
  update(Json{{"launchAtStartup", true}});
  EXPECT_EQ(launch_calls(), (std::vector<bool>{true, true}));

  launch_log->failure = "Permission denied (os error 13)";
  auto reply = invoke("update_settings", Json{{"settings", {{"launchAtStartup", false}, {"language", "fr"}}}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Permission denied (os error 13)");
  // The language came in the same update as the failed launch change, so neither the live settings
  // nor the file may take it.
  EXPECT_NE(answer("get_settings")["language"], "fr");
  EXPECT_NE(stored_record()["settings"]["language"], "fr");
}

TEST_F(SettingsCommands, TheMicrophoneGoesToTheRecordingManagerOnlyAsAText) {
  struct Case {
    Json given;
    std::optional<std::string> expected;
  };
  // The order matters: null and 7 each follow a real name, so they must clear the microphone and
  // not merely leave it unset.
  for (const Case& c : {Case{"USB Mic", "USB Mic"}, Case{nullptr, std::nullopt}, Case{"Desk", "Desk"},
                        Case{7, std::nullopt}}) {
    update(Json{{"selectedMicrophone", c.given}});
    EXPECT_EQ(microphone(), c.expected) << c.given.dump();
  }
}

// Deleted history items must not live on in a copy the pages sent back.
TEST_F(SettingsCommands, AHistoryCopyInTheGivenSettingsIsNotKept) {
  Json settings = answer("get_settings");
  settings["transcriptionHistory"] = Json::array({{{"id", "a"}, {"text", "hello"}, {"timestamp", 1.0}}});
  Json snapshot = update(settings);
  EXPECT_EQ(snapshot["transcriptionHistory"], Json::array());
  // The key stays in the record, but with an empty list.
  EXPECT_EQ(stored_record()["settings"]["transcriptionHistory"], Json::array());
}

TEST_F(SettingsCommands, AiModelsAreListedOnlyWhileCloudFeaturesAreAvailable) {
  // Being signed out is no error here: the command succeeds with an empty list.
  EXPECT_EQ(answer("get_ai_models"), (Json{{"success", true}, {"models", Json::array()}}));
  sign_in();
  EXPECT_EQ(answer("get_ai_models"),
            (Json{{"success", true}, {"models", {"whisper-large-v3-turbo", "openai/gpt-oss-20b"}}}));
}

}  // namespace
}  // namespace talvero::commands
