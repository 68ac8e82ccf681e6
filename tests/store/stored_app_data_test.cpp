/*
 * Pins the text form of the stored record from both sides: the writer's bytes, and what the reader
 * accepts, fills in or refuses. The writer tests build a record in memory, turn it into text, and
 * then compare that text or read it back through parse_ok. The reader tests start from
 * hand-written JSON, as one object or as a plain array by position. Round trips alone would miss a
 * change of layout, key order or number form, so several tests compare the text itself.
 */
#include "store/stored_app_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/settings.h"
#include "util/clock.h"

namespace talvero::store {
namespace {

// The file a fresh installation writes (the loader adds the migration marker).
constexpr const char* kDefaultStoreText = R"({
  "version": 1,
  "settings": {
    "aiCleanup": {
      "enabled": false,
      "level": "balanced",
      "model": "llama-3.3-70b-versatile"
    },
    "assistantTriggers": {
      "editPhrase": "edit this",
      "openPhrase": "open",
      "screenshotPhrase": "look at this",
      "wakePhrase": "Hey Orvel"
    },
    "assistantWebSearchEnabled": true,
    "cloudBackupEnabled": true,
    "dictionary": [],
    "language": "en",
    "launchAtStartup": true,
    "overlayPosition": {
      "x": 0,
      "y": 0
    },
    "overlaySize": {
      "height": 96,
      "width": 360
    },
    "promptWords": [],
    "pushToTalkEnabled": true,
    "selectedMicrophone": null,
    "shortcut": "Fn",
    "sttEngine": "parakeet",
    "transcriptionHistory": [],
    "transcriptionMode": "local",
    "uiSoundsEnabled": false
  },
  "authSession": null,
  "cachedAuthState": null,
  "rememberMe": {
    "email": null,
    "enabled": false
  },
  "onboardingCompleted": false,
  "hasSignedInBefore": false,
  "transcriptionHistory": [],
  "migratedFromElectron": null,
  "syncSuppressedUntilMs": 0
})";

// A failed parse is reported together with its input, and a blank record is returned so that the
// caller's own comparisons still run instead of asking a failed result for its value. The failure
// does not end the test.
StoredAppData parse_ok(std::string_view text) {
  auto parsed = parse_stored_app_data(text);
  EXPECT_TRUE(parsed.ok()) << text << "\n" << (parsed.ok() ? "" : parsed.error());
  return parsed.ok() ? parsed.value() : StoredAppData{};
}

// Compares the whole text, so a changed default, key order or indentation shows up here. Top-level
// keys come in a fixed order, while the keys inside the settings are alphabetical.
TEST(StoredAppDataText, DefaultRecordIsWrittenExactly) {
  EXPECT_EQ(stored_app_data_text(default_stored_app_data(default_settings())), kDefaultStoreText);
}

// Moves the fields away from their defaults, so that one lost on the way cannot pass by being
// filled in again. auth_session stays unset here, because writing it drops the tokens; it has its
// own test below.
TEST(StoredAppDataText, RecordReadsBackEqual) {
  StoredAppData record = default_stored_app_data(Json::object());
  record.version = 2;
  record.settings["recentLanguages"] = {"de", "ünï"};
  record.cached_auth_state = Json{{"authenticated", true}, {"offline", false}};
  record.remember_me = Json{{"email", "a@b.c"}, {"enabled", true}};
  record.onboarding_completed = true;
  record.has_signed_in_before = true;
  record.transcription_history = {
      Json{{"id", "1"}, {"text", "line\n\"quoted\"\ttab"}, {"timestamp", 1.5}, {"nested", {{"z", 1}, {"a", {}}}}},
      Json{{"id", "2"}, {"text", "x"}, {"timestamp", -3}},
  };
  record.migrated_from_electron = "electron-v1";
  // The largest unsigned 64-bit value, 2^64 - 1. A detour through a double would round it up to
  // 2^64, and the comparison would fail.
  record.sync_suppressed_until_ms = 18446744073709551615ull;

  EXPECT_EQ(parse_ok(stored_app_data_text(record)), record);
  // A record built from an empty settings object has sixteen settings keys and stays so.
  StoredAppData plain = default_stored_app_data(Json::object());
  // These settings have no transcriptionHistory key. Equality therefore also shows that the writer
  // empties that key only where it exists, and that neither side adds it.
  EXPECT_EQ(parse_ok(stored_app_data_text(plain)), plain);
}

// Looks at the text because the JSON library treats 360 and 360.0 as equal, so a round trip would
// not notice an integer that turned into a floating-point number or the reverse.
TEST(StoredAppDataText, NumbersKeepTheirKind) {
  StoredAppData record = default_stored_app_data(default_settings());
  record.transcription_history = {Json{{"id", "1"}, {"text", "hi"}, {"timestamp", 1700000000000.0}}};
  std::string text = stored_app_data_text(record);
  EXPECT_NE(text.find(R"("timestamp": 1700000000000.0)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("width": 360)"), std::string::npos);
  EXPECT_EQ(text.find("360.0"), std::string::npos);
  // Two spaces before the key and four before the item place this list at the top level. The list
  // of the same name inside the settings is indented deeper and is empty.
  EXPECT_NE(text.find("  \"transcriptionHistory\": [\n    {\n      \"id\": \"1\",\n"), std::string::npos) << text;
}

// The history goes into the file from its kept texts; the bytes must be
// those the file has always had.
TEST(StoredAppDataText, NormalisedHistoryIsWrittenExactly) {
  StoredAppData record = default_stored_app_data(default_settings());
  // Item 2 is passed in before item 1 but expected after it. Normalising also fills in a missing
  // kind ("transcription") and mode ("local"), keeps those that are given, and turns the integer
  // timestamp 2 into 2.0.
  record.transcription_history = History::normalized(
      {Json{{"id", "2"}, {"text", "b\"\\\n\x01" "é"}, {"timestamp", 2}, {"duration", 1.5}, {"originalText", "B"}},
       Json{{"id", "1"}, {"text", "a"}, {"timestamp", 1.0}, {"kind", "assistant"}, {"question", "q"}}},
      util::ManualClock());
  // Added after normalising, so the expected text covers both ways an item gets its kept text.
  record.transcription_history.add(Json{{"id", "3"}, {"text", "c"}, {"timestamp", 3.0}, {"mode", "remote"}},
                                   util::ManualClock());
  // Runs on into the next top-level key, so that the closing bracket and the comma after the
  // history are checked too.
  constexpr std::string_view kHistoryText = R"(  "transcriptionHistory": [
    {
      "id": "1",
      "kind": "assistant",
      "mode": "local",
      "question": "q",
      "text": "a",
      "timestamp": 1.0
    },
    {
      "duration": 1.5,
      "id": "2",
      "kind": "transcription",
      "mode": "local",
      "originalText": "B",
      "text": "b\"\\\n\u0001é",
      "timestamp": 2.0
    },
    {
      "id": "3",
      "kind": "transcription",
      "mode": "remote",
      "text": "c",
      "timestamp": 3.0
    }
  ],
  "migratedFromElectron": null,)";
  EXPECT_NE(stored_app_data_text(record).find(kHistoryText), std::string::npos) << stored_app_data_text(record);
}

// Tokens are dropped in two places: directly in the session record and in its "session" object.
// The accessToken inside "user" stays, so the removal is not a search through every level.
TEST(StoredAppDataText, TokensAreLeftOutAndTheRecordKeepsThem) {
  StoredAppData record = default_stored_app_data(default_settings());
  record.auth_session = Json{
      {"accessToken", "top-access"},
      {"refreshToken", "top-refresh"},
      {"user", {{"email", "a@b.c"}, {"accessToken", "inner-user-field-stays"}}},
      {"session", {{"accessToken", "acc"}, {"refreshToken", "ref"}, {"accessTokenExpiresAt", 123}}},
  };
  // Compared again after writing, to show that the tokens are left out of the text only and not
  // removed from the record in memory.
  const StoredAppData before = record;

  StoredAppData read_back = parse_ok(stored_app_data_text(record));
  EXPECT_EQ(record, before);
  ASSERT_TRUE(read_back.auth_session.has_value());
  // accessTokenExpiresAt survives, so keys are matched by their whole name and not by how they
  // begin.
  EXPECT_EQ(*read_back.auth_session,
            (Json{{"user", {{"email", "a@b.c"}, {"accessToken", "inner-user-field-stays"}}},
                  {"session", {{"accessTokenExpiresAt", 123}}}}));
}

TEST(StoredAppDataText, HistoryInsideTheSettingsIsWrittenEmpty) {
  StoredAppData record = default_stored_app_data(default_settings());
  record.settings["transcriptionHistory"] = {Json{{"id", "deleted"}, {"text", "gone"}}};
  StoredAppData read_back = parse_ok(stored_app_data_text(record));
  // Indexing a missing key would give null here, not an empty array, so this also fails if the
  // writer drops the key altogether.
  EXPECT_EQ(read_back.settings["transcriptionHistory"], Json::array());
  EXPECT_EQ(record.settings["transcriptionHistory"].size(), 1u);
}

// An array fills the fields by position and leaves the rest at their defaults, so "[1]" sets only
// the version, to the value it has by default.
TEST(ParseStoredAppData, EmptyFormsGiveTheDefaultRecord) {
  const StoredAppData expected = default_stored_app_data(Json::object());
  EXPECT_FALSE(expected.settings.contains("transcriptionHistory"));
  for (const char* text : {"{}", "[]", " \n\t{}\r\n ", "[1]"}) {
    EXPECT_EQ(parse_ok(text), expected) << text;
  }
}

// 4294967295 is 2^32 - 1, the largest version accepted. An unknown key may even appear twice,
// while a repeated known key is refused. The settings, rememberMe and the history items take any
// JSON value.
TEST(ParseStoredAppData, AcceptsEveryFieldAtItsLimits) {
  StoredAppData object_form = parse_ok(R"({
    "extra": 1, "extra": 2,
    "version": 4294967295,
    "settings": 5,
    "authSession": null,
    "cachedAuthState": {"authenticated": false},
    "rememberMe": "anything",
    "onboardingCompleted": true,
    "hasSignedInBefore": false,
    "transcriptionHistory": [1, "two"],
    "migratedFromElectron": "electron-v1",
    "syncSuppressedUntilMs": 18446744073709551615
  })");
  EXPECT_EQ(object_form.version, 4294967295u);
  EXPECT_EQ(object_form.settings, Json(5));
  EXPECT_FALSE(object_form.auth_session.has_value());
  EXPECT_EQ(object_form.cached_auth_state, Json({{"authenticated", false}}));
  EXPECT_EQ(object_form.remember_me, Json("anything"));
  EXPECT_TRUE(object_form.onboarding_completed);
  EXPECT_EQ(object_form.transcription_history, (std::vector<Json>{1, "two"}));
  EXPECT_EQ(object_form.migrated_from_electron, "electron-v1");
  EXPECT_EQ(object_form.sync_suppressed_until_ms, 18446744073709551615ull);

  // All ten fields by position, in the order in which they are written to the file.
  StoredAppData array_form = parse_ok(R"([2, {}, {"a": 1}, null, null, true, true, [], null, 7])");
  EXPECT_EQ(array_form.version, 2u);
  EXPECT_EQ(array_form.settings, Json::object());
  EXPECT_EQ(array_form.auth_session, Json({{"a", 1}}));
  EXPECT_FALSE(array_form.cached_auth_state.has_value());
  // A null here is kept as a JSON null, whereas a null authSession or cachedAuthState becomes an
  // empty optional.
  EXPECT_EQ(array_form.remember_me, Json(nullptr));
  EXPECT_TRUE(array_form.has_signed_in_before);
  EXPECT_FALSE(array_form.migrated_from_electron.has_value());
  EXPECT_EQ(array_form.sync_suppressed_until_ms, 7u);
}

TEST(ParseStoredAppData, UnknownKeyIsGoneAfterTheNextWrite) {
  StoredAppData record = parse_ok(R"({"version": 1, "legacyThing": {"deep": true}})");
  EXPECT_EQ(stored_app_data_text(record).find("legacyThing"), std::string::npos);
}

TEST(ParseStoredAppData, RefusesWhatIsNotAValidRecord) {
  struct Case {
    const char* text;
    const char* expected_error;  // empty: any error
  };
  // Several cases sit just past a limit: 4294967296 and 18446744073709551616 are one too large,
  // and the long array has eleven elements for ten fields. 1.0 and 1e2 are whole numbers but not
  // written as integers, and -0 is refused for its sign.
  const Case cases[] = {
      {R"({"version": 1, "version": 1})", "duplicate field `version`"},
      {R"({"settings": {}, "rememberMe": null, "settings": {}})", "duplicate field `settings`"},
      {R"({"onboardingCompleted": null})", ""},
      {R"({"hasSignedInBefore": "true"})", ""},
      {R"({"version": -1})", ""},
      {R"({"version": -0})", ""},
      {R"({"version": 1.5})", ""},
      {R"({"version": 1.0})", ""},
      {R"({"version": 1e2})", ""},
      {R"({"version": 4294967296})", ""},
      {R"({"version": null})", ""},
      {R"({"syncSuppressedUntilMs": -5})", ""},
      {R"({"syncSuppressedUntilMs": 18446744073709551616})", ""},
      {R"({"transcriptionHistory": null})", ""},
      {R"({"transcriptionHistory": {}})", ""},
      {R"({"migratedFromElectron": 1})", ""},
      {R"([null])", ""},
      {R"([1, {}, null, null, {}, false, false, [], null, 0, 0])", ""},
      {R"({} x)", ""},
      {R"({}{})", ""},
      {"5", ""},
      {"\"text\"", ""},
      {"null", ""},
      {"", ""},
      {R"({"version": 1)", ""},
      {R"({"version": 1, /* note */ "settings": {}})", ""},
      {"{\"settings\": \"\xff\"}", ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_stored_app_data(c.text);
    // Ends the test at the first text that is accepted, since the next step reads the error, which
    // only a failed result has.
    ASSERT_FALSE(parsed.ok()) << c.text;
    if (*c.expected_error) {
      EXPECT_EQ(parsed.error(), c.expected_error);
    }
  }
}

// A hand-made file nested very deep must be refused, not crash the reader or a later copy.
TEST(ParseStoredAppData, DeepNestingIsRefused) {
  std::string deep = R"({"settings": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(parse_stored_app_data(deep).ok());

  // One hundred levels must still be read, so the limit has to lie somewhere between this and the
  // hundred thousand above.
  std::string shallow = R"({"settings": )" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_TRUE(parse_stored_app_data(shallow).ok());
}

// The layout is the JSON library's own indented form (two spaces, ": ",
// "{}" and "[]" for empty containers, no final line break) for every value
// a history holds, so the library's dump of the same record, built field by
// field in file order, checks the writer byte for byte.
TEST(StoredAppDataText, LargeHistoryMatchesTheLibrarysDumpAndReadsBack) {
  // Mixes characters that JSON must escape with the slash and \x7f, which the library's dump
  // leaves as they are.
  const std::string every_escape = "\"quoted\" back\\slash /slash \b\f\n\r\t \x01\x1f\x7f end";
  std::vector<Json> items;
  for (int i = 0; i < 10000; ++i) {
    Json item = {{"id", std::to_string(1735689600000 + i)},
                 {"text", "Grüße, café — 日本語 🎙 " + std::to_string(i) + (i % 7 == 0 ? every_escape : "")},
                 {"timestamp", 1735689600000.0 + i},
                 {"duration", 0.25 * (i % 50)},
                 {"mode", i % 2 ? "remote" : "local"},
                 {"kind", i % 5 ? "transcription" : "assistant"}};
    // The same condition as for the "assistant" kind above, so exactly those items carry a
    // question.
    if (i % 5 == 0) item["question"] = "Was heißt \"" + std::to_string(i) + "\"?\n";
    items.push_back(std::move(item));
  }
  StoredAppData record = default_stored_app_data(default_settings());
  record.settings["dictionary"] = Json::array({Json{{"from", "tab\there"}, {"to", "ü"}}});
  record.auth_session = Json{{"user", {{"email", "a@b.c"}}}};
  record.migrated_from_electron = "electron-v1";
  record.sync_suppressed_until_ms = 18446744073709551615ull;
  record.transcription_history = items;

  // Keeps keys in the order of insertion, so the assignments below must follow the file's order. A
  // sorted object would put authSession before version.
  nlohmann::ordered_json expected;
  expected["version"] = record.version;
  expected["settings"] = record.settings;
  // The default settings already have this key, so its value is replaced in place. A new key would
  // land at the end of the ordered object and break the comparison.
  expected["settings"]["transcriptionHistory"] = Json::array();
  expected["authSession"] = *record.auth_session;
  expected["cachedAuthState"] = nullptr;
  expected["rememberMe"] = record.remember_me;
  expected["onboardingCompleted"] = false;
  expected["hasSignedInBefore"] = false;
  expected["transcriptionHistory"] = items;
  expected["migratedFromElectron"] = "electron-v1";
  expected["syncSuppressedUntilMs"] = record.sync_suppressed_until_ms;

  const std::string text = stored_app_data_text(record);
  EXPECT_EQ(text, expected.dump(2));
  EXPECT_EQ(parse_ok(text), record);
}

}  // namespace
}  // namespace talvero::store
