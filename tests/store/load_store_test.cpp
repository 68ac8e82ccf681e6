/*
 * Runs load_store, find_legacy_store and decode_legacy_secret against real files in a temporary
 * home, with HOME and XDG_CONFIG_HOME pointed into it and a clock that stands still. A test
 * typically seeds this version's store, an earlier store or both, starts once, then compares the
 * returned record and the text left on disk. The migration marker decides the path: with it the
 * earlier stores are ignored, without it or with an unreadable store they are imported and the
 * file is written. Secrets leave through separate fields of LoadedStore, so the tests check the
 * record, those fields and the file together.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "store/history.h"
#include "store/legacy_store.h"
#include "store/load_store.h"
#include "store/settings.h"
#include "store/stored_app_data.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

namespace talvero::store {
namespace {

namespace fs = std::filesystem;
using talvero::testing::ScopedEnv;

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// fails when the file is missing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders, so a test can call it right after wiping the data folder or the
// whole home. An existing file is replaced, not appended to.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every test gets its own home: a data folder for this version and a config
// folder where the earlier version's stores are put.
class LoadStoreTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared: root_ has to stay first because the
  // other paths and both environment values are built from it.
  fs::path root_ = testing::make_temp_dir("load");
  fs::path config_home_ = root_ / ".config";
  fs::path data_dir_ = root_ / ".local/share/com.talverohq.desktop";
  fs::path store_path_ = data_dir_ / "config.json";
  // Set before the test body runs, so the lookups of the home and config folders land in the
  // temporary home instead of the real one.
  ScopedEnv home_{"HOME", root_.c_str()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_home_.c_str()};
  // Time does not advance by itself, so a test can work out the exact file name of a kept copy
  // after the load.
  util::ManualClock clock_;

  fs::path legacy_path(const char* folder, const char* file = "config.json") const {
    return config_home_ / folder / file;
  }

  // Passes the folder, not the file: load_store adds the name config.json itself, which the first
  // test checks through loaded.path.
  util::Result<LoadedStore> load() const { return load_store(data_dir_, default_settings(), clock_); }

  // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. After a
  // failed load the test goes on with an empty LoadedStore, and the error text is already in the
  // output.
  LoadedStore load_ok() const {
    auto loaded = load();
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    return loaded.ok() ? std::move(loaded).value() : LoadedStore{};
  }

  // The record a first start writes.
  static StoredAppData fresh_record() {
    // The marker is part of the first record even when no earlier store was found, so an earlier
    // store that turns up later is not imported.
    StoredAppData record = default_stored_app_data(default_settings());
    record.migrated_from_electron = "electron-v1";
    return record;
  }

  // Matches by prefix because the rest of the name is a time in milliseconds. The data folder must
  // exist, or the directory iterator throws.
  std::vector<fs::path> kept_copies() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data_dir_)) {
      if (entry.path().filename().string().starts_with("config.json.corrupt-")) found.push_back(entry.path());
    }
    return found;
  }
};

// Covers both sources of secrets: the migrated fields are filled from an earlier store, the stored
// ones from authSession in this version's own file.
void expect_no_secrets(const LoadedStore& loaded) {
  EXPECT_FALSE(loaded.migrated_refresh_token);
  EXPECT_FALSE(loaded.migrated_password);
  EXPECT_FALSE(loaded.stored_refresh_token);
  EXPECT_FALSE(loaded.stored_access_token);
  EXPECT_FALSE(loaded.stored_access_token_expires_at);
}

TEST_F(LoadStoreTest, FirstStartWritesTheDefaultRecordWithTheMarker) {
  LoadedStore loaded = load_ok();

  EXPECT_EQ(loaded.path, store_path_);
  EXPECT_EQ(loaded.data, fresh_record());
  expect_no_secrets(loaded);
  // Both sides of this comparison depend on the same writer, so the next check looks for the
  // literal member name and value in the file.
  EXPECT_EQ(read_text(store_path_), stored_app_data_text(fresh_record()));
  EXPECT_NE(read_text(store_path_).find("\"migratedFromElectron\": \"electron-v1\""), std::string::npos);
}

TEST_F(LoadStoreTest, MarkedStoreRoundTripsAndIsNotRewritten) {
  StoredAppData stored = fresh_record();
  stored.settings["language"] = "de";
  stored.settings["recentLanguages"] = Json::array({"de", "en"});
  stored.onboarding_completed = true;
  stored.cached_auth_state = Json{{"authenticated", true}};
  // Only an expiry and no access token: the load is expected to leave
  // stored_access_token_expires_at empty and to keep the expiry in the record.
  stored.auth_session = Json{{"session", {{"accessTokenExpiresAt", "2030-01-01T00:00:00Z"}}}};
  // The load normalises the history too, so the entry is normalised here first; otherwise the
  // loaded record could differ from the stored one in shape alone.
  stored.transcription_history = normalize_history({Json{{"id", "1"}, {"text", "hi"}, {"timestamp", 5.0}}}, clock_);
  stored.sync_suppressed_until_ms = 42;
  write_text(store_path_, stored_app_data_text(stored));
  // The earlier store must not be looked at once the marker is set.
  write_text(legacy_path("Talvero"), R"({"language": "fr"})");

  LoadedStore loaded = load_ok();
  EXPECT_EQ(loaded.data, stored);
  expect_no_secrets(loaded);
  EXPECT_EQ(read_text(store_path_), stored_app_data_text(stored));
}

// The empty language becomes "en" and the history entry is dropped in memory, while the file keeps
// its text exactly. With the marker set and no tokens to strip, nothing calls for a write.
TEST_F(LoadStoreTest, NormalisationAloneDoesNotWrite) {
  std::string text = R"({"settings": {"language": ""}, "transcriptionHistory": [{"id": 1}],
                         "migratedFromElectron": "electron-v1"})";
  write_text(store_path_, text);

  LoadedStore loaded = load_ok();
  EXPECT_EQ(loaded.data.settings["language"], "en");
  EXPECT_TRUE(loaded.data.transcription_history.empty());
  EXPECT_EQ(read_text(store_path_), text);
}

// The marker is set in each case, so the rewrite of the file comes from stripping tokens and not
// from an import.
TEST_F(LoadStoreTest, TokensLeaveTheRecordAndTheFile) {
  struct Case {
    const char* name;
    Json auth_session;
    std::optional<std::string> refresh, access, expires;
    Json left;  // authSession after the tokens are gone
  };
  // In the second case the session's null refresh token makes "r2" from the top level count, while
  // the top-level access token "a-top" is removed without being handed on. In the first case the
  // expiry is both handed on and left in the record, since it is no token.
  const std::vector<Case> cases = {
      {"session tokens",
       {{"session", {{"accessToken", "a1"}, {"refreshToken", "r1"}, {"accessTokenExpiresAt", "2030-01-01T00:00:00Z"}}},
        {"user", {{"id", "u"}}}},
       "r1",
       "a1",
       "2030-01-01T00:00:00Z",
       {{"session", {{"accessTokenExpiresAt", "2030-01-01T00:00:00Z"}}}, {"user", {{"id", "u"}}}}},
      {"top-level refresh token when the session's is not a text",
       {{"refreshToken", "r2"}, {"accessToken", "a-top"}, {"session", {{"refreshToken", nullptr}}}},
       "r2",
       std::nullopt,
       std::nullopt,
       {{"session", Json::object()}}},
      {"tokens that are not texts are dropped, not handed on",
       {{"session", {{"accessToken", 7}, {"refreshToken", false}}}},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{"session", Json::object()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer strips tokens, so an earlier build's file is written by hand.
    write_text(store_path_, Json{{"authSession", c.auth_session}, {"migratedFromElectron", "electron-v1"}}.dump());
    // Makes sure the seeded file really holds a token member; without one the checks below would
    // prove nothing. The closing quote in the pattern keeps accessTokenExpiresAt from matching.
    ASSERT_NE(read_text(store_path_).find("Token\""), std::string::npos);

    LoadedStore loaded = load_ok();
    EXPECT_EQ(loaded.stored_refresh_token, c.refresh);
    EXPECT_EQ(loaded.stored_access_token, c.access);
    EXPECT_EQ(loaded.stored_access_token_expires_at, c.expires);
    // Stops the test here if the session is gone, because the next line dereferences it.
    ASSERT_TRUE(loaded.data.auth_session);
    EXPECT_EQ(*loaded.data.auth_session, c.left);
    // Members missing from the seeded file take their defaults, so the rewritten file is the fresh
    // record plus what is left of the session.
    StoredAppData expected = fresh_record();
    expected.auth_session = c.left;
    EXPECT_EQ(read_text(store_path_), stored_app_data_text(expected));
  }
}

TEST_F(LoadStoreTest, UnreadableRecordIsKeptAsideThenReplaced) {
  // Each text is valid UTF-8 but no valid record; bytes that are not UTF-8 take another path and
  // stop the start. The text with a zero byte needs its explicit length of 4, or the string would
  // end at the zero and leave a valid "{}".
  const std::vector<std::string> unreadable = {
      "", "  \n", "not json", R"({"version": 1.5})", R"({"version": 1, "version": 1})",
      R"({"onboardingCompleted": null})", "{} x", std::string("{}\0x", 4), "[1,2,3,4,5,6,7,8,9,10,11]",
      "\xEF\xBB\xBF{}",  // only whitespace may stand around the value, not a byte-order mark
  };
  for (const std::string& text : unreadable) {
    SCOPED_TRACE(text);
    // Removes the copy kept by the previous case. The clock has not moved, so both cases would use
    // the same copy name, and the count of one below would mean nothing.
    fs::remove_all(data_dir_);
    write_text(store_path_, text);

    LoadedStore loaded = load_ok();
    EXPECT_EQ(loaded.data, fresh_record());
    EXPECT_EQ(read_text(store_path_), stored_app_data_text(fresh_record()));
    auto copies = kept_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "config.json.corrupt-" + std::to_string(util::unix_ms(clock_.wall_now())));
    // The copy must hold the old text byte for byte, including the empty text and the one with a
    // zero byte.
    EXPECT_EQ(read_text(copies[0]), text);
    struct stat info {};
    ASSERT_EQ(::stat(copies[0].c_str(), &info), 0);
    // Only the owner may read or write the copy, because it still contains whatever the old file
    // held.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST_F(LoadStoreTest, EmptyObjectIsAValidRecordAndGetsTheMarker) {
  write_text(store_path_, "{}");
  LoadedStore loaded = load_ok();
  // An empty patch laid over the defaults gives the normalised defaults, which is what a record
  // without settings must load as.
  StoredAppData expected = default_stored_app_data(Json::object());
  expected.settings = merge_settings(default_settings(), expected.settings);
  expected.migrated_from_electron = "electron-v1";
  EXPECT_EQ(loaded.data, expected);
  // "{}" counts as readable, so the marker is added without setting the file aside, unlike the
  // empty text in the test above.
  EXPECT_TRUE(kept_copies().empty());
}

// A marker cannot be read from a broken file, so the start treats the earlier store as not yet
// imported. The language "fr" shows that its values win over plain defaults.
TEST_F(LoadStoreTest, InvalidStoreImportsTheEarlierStoreAgain) {
  write_text(store_path_, "{broken");
  write_text(legacy_path("talvero"), R"({"language": "fr", "onboardingCompleted": true})");

  LoadedStore loaded = load_ok();
  EXPECT_EQ(loaded.data.settings["language"], "fr");
  EXPECT_TRUE(loaded.data.onboarding_completed);
  EXPECT_EQ(kept_copies().size(), 1u);
}

TEST_F(LoadStoreTest, StartStopsWithoutTouchingAnything) {
  // Not UTF-8: the file stays as it was and nothing is kept aside.
  const std::string not_utf8 = "{\"settings\": {\"language\": \"\xff\"}}";
  // The byte 0xFF never occurs in UTF-8. The JSON around it is well formed, so the encoding alone
  // causes the error.
  write_text(store_path_, not_utf8);
  auto loaded = load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(read_text(store_path_), not_utf8);
  EXPECT_TRUE(kept_copies().empty());

  // A status failure other than "missing" is no first start.
  fs::remove(store_path_);
  // The relative target is resolved inside the data folder, so the link points to itself and
  // following it fails with a loop error instead of "missing".
  fs::create_symlink("config.json", store_path_);
  loaded = load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Too many levels of symbolic links (os error 40)");
  // The link is still there, so the load did not put a default record in its place.
  EXPECT_TRUE(fs::is_symlink(store_path_));

  // A store path that is a folder cannot be read.
  fs::remove(store_path_);
  fs::create_directory(store_path_);
  loaded = load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
}

TEST_F(LoadStoreTest, FolderErrorsStopTheStart) {
  // The folder is passed as a result: when finding it has already failed, load_store hands that
  // error back unchanged.
  auto unknown = load_store(util::fail("unknown path"), default_settings(), clock_);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown path");

  write_text(root_ / "file", "x");
  // A regular file stands where a parent folder is needed, so the data folder cannot exist or be
  // created below it.
  auto blocked = load_store(root_ / "file" / "com.talverohq.desktop", default_settings(), clock_);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Not a directory (os error 20)");
}

TEST_F(LoadStoreTest, FailedWriteDropsEverythingRead) {
  // Gives the import a refresh token to find, so this start has something to lose when the write
  // fails.
  write_text(legacy_path("Talvero"), R"({"authSession": {"refreshToken": "plain:cjE="}})");
  fs::create_directories(data_dir_ / "config.json.tmp");  // the write cannot open its temporary file

  auto loaded = load();
  // The caller gets the error and no LoadedStore, so the imported values are not used. No store
  // with a marker exists either, which leaves the import to be tried again at the next start.
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(store_path_));
}

TEST_F(LoadStoreTest, ImportTakesTheListedValuesOnce) {
  // Mixes values the import takes with ones it must leave: names that are not on its list, a flag
  // of the wrong type and secrets that must not reach the new file.
  write_text(legacy_path("talvero-hq"), R"({
    "shortcut": "Ctrl+Space", "language": "de", "selectedMicrophone": null, "sttEngine": "canary",
    "promptWords": [" Kubernetes ", "API"], "aiCleanup": {"enabled": true},
    "assistantTriggers": {"wakePhrase": "Hey Old"}, "assistantWebSearchEnabled": false,
    "somethingElse": 1,
    "transcriptionHistory": [{"id": "9", "text": "old", "timestamp": 3}],
    "onboardingCompleted": true, "hasSignedInBefore": "yes",
    "authSession": {"cachedState": {"authenticated": true}, "refreshToken": "plain:cmVmcmVzaA==",
                    "accessToken": "plain:YWNjZXNz"},
    "rememberMe": {"enabled": true, "email": "a@b.c", "encryptedPassword": "plain:cGFzcw=="}
  })");

  LoadedStore loaded = load_ok();
  const Json& settings = loaded.data.settings;
  EXPECT_EQ(settings["shortcut"], "Ctrl+Space");
  EXPECT_EQ(settings["language"], "de");
  EXPECT_TRUE(settings["selectedMicrophone"].is_null());
  EXPECT_EQ(settings["sttEngine"], "canary");
  // Imported values are normalised as well: " Kubernetes " is trimmed and the list is sorted,
  // which puts "API" first.
  EXPECT_EQ(settings["promptWords"], Json::array({"API", "Kubernetes"}));
  EXPECT_EQ(settings["aiCleanup"], Json({{"enabled", true}}));
  // The triggers and the web search flag are not imported. The earlier store says false for web
  // search, yet the default true stays.
  EXPECT_EQ(settings["assistantTriggers"], default_settings()["assistantTriggers"]);
  EXPECT_EQ(settings["assistantWebSearchEnabled"], true);
  EXPECT_FALSE(settings.contains("somethingElse"));
  ASSERT_EQ(loaded.data.transcription_history.size(), 1u);
  EXPECT_EQ(loaded.data.transcription_history[0]["text"], "old");
  EXPECT_TRUE(loaded.data.onboarding_completed);
  // "yes" is a text, not a boolean, so the flag keeps its default of false.
  EXPECT_FALSE(loaded.data.has_signed_in_before);
  // Only cachedState is carried over from the earlier authSession, and it lands in
  // cached_auth_state; auth_session itself stays empty.
  EXPECT_EQ(loaded.data.cached_auth_state, Json({{"authenticated", true}}));
  EXPECT_FALSE(loaded.data.auth_session);
  // The stored remember-me value keeps just the email and the flag. The password leaves through
  // migrated_password instead.
  EXPECT_EQ(loaded.data.remember_me, Json({{"email", "a@b.c"}, {"enabled", true}}));
  EXPECT_EQ(loaded.migrated_refresh_token, "refresh");
  EXPECT_EQ(loaded.migrated_password, "pass");
  EXPECT_EQ(loaded.data.migrated_from_electron, "electron-v1");
  // Kept for the second start below, which must leave exactly this text on disk.
  std::string file = read_text(store_path_);
  EXPECT_EQ(file, stored_app_data_text(loaded.data));
  EXPECT_EQ(file.find("plain:"), std::string::npos);

  // The marker is on disk: the next start imports nothing and writes nothing.
  write_text(legacy_path("Talvero"), R"({"language": "fr"})");
  // The folder just written comes before "talvero-hq" in the search order, so a second import
  // would show up as the language "fr". The secrets are not handed out again either.
  LoadedStore again = load_ok();
  EXPECT_EQ(again.data, loaded.data);
  expect_no_secrets(again);
  EXPECT_EQ(read_text(store_path_), file);
}

// Here a valid record without the marker already exists, so the import works on top of its values
// instead of on a fresh record.
TEST_F(LoadStoreTest, ImportEdgeCases) {
  struct Case {
    const char* legacy;
    Json remember_me;
    std::size_t history_size;
  };
  const Json ours = {{"email", "mine@x"}, {"enabled", true}};
  // A rememberMe member that is present but unusable resets the stored value to this; a missing
  // one leaves ours alone.
  const Json reset = {{"email", nullptr}, {"enabled", false}};
  const std::vector<Case> cases = {
      {"[1, 2]", ours, 1},                                    // not an object: nothing taken
      {R"({"rememberMe": "yes"})", reset, 1},                 // remember-me not an object
      {R"({"rememberMe": {"enabled": 1}})", reset, 1},        // enabled not a boolean
      {R"({"transcriptionHistory": []})", ours, 0},           // an empty history replaces ours
      {R"({"transcriptionHistory": {"id": "x"}})", ours, 1},  // not an array: ours stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacy);
    // Wipes the data and config folders together, so neither the marker nor the earlier store of
    // the previous case carries over.
    fs::remove_all(root_);
    StoredAppData stored = default_stored_app_data(default_settings());
    stored.remember_me = ours;
    stored.transcription_history = normalize_history({Json{{"id", "1"}, {"text", "mine"}, {"timestamp", 1.0}}}, clock_);
    write_text(store_path_, stored_app_data_text(stored));
    write_text(legacy_path("Talvero"), c.legacy);

    LoadedStore loaded = load_ok();
    EXPECT_EQ(loaded.data.remember_me, c.remember_me);
    EXPECT_EQ(loaded.data.transcription_history.size(), c.history_size);
    // The marker is set even when nothing could be taken, as with "[1, 2]", so an unusable store
    // is not looked at on each start.
    EXPECT_EQ(loaded.data.migrated_from_electron, "electron-v1");
    EXPECT_EQ(read_text(store_path_), stored_app_data_text(loaded.data));
  }
}

// Reuses the temporary home but calls find_legacy_store directly, so the search order is tested
// without the import.
class FindLegacyStoreTest : public LoadStoreTest {
 protected:
  // Each candidate holds its own name, so the result tells which one was taken.
  void put(const char* folder, const char* file, std::optional<std::string> text = std::nullopt) {
    std::string name = std::string(folder) + "/" + file;
    write_text(legacy_path(folder, file), text.value_or(Json{{"from", name}}.dump()));
  }
  // The argument is the path of this version's own store, which the search must skip. A value that
  // is not an object is returned as its JSON text, because it has no "from" member to look up.
  std::optional<std::string> found(const std::optional<fs::path>& current = std::nullopt) const {
    auto value = find_legacy_store(current);
    if (!value) return std::nullopt;
    if (!value->is_object()) return value->dump();
    return (*value)["from"].get<std::string>();
  }
};

// Candidates are added from the last in the order to the first, and each new one must take over
// the answer. This pins the order of the folders, and config.json before config-dev.json inside
// each.
TEST_F(FindLegacyStoreTest, TakesTheFirstReadableCandidateInOrder) {
  EXPECT_EQ(found(), std::nullopt);

  put("com.talverohq.desktop", "config-dev.json");
  EXPECT_EQ(found(), "com.talverohq.desktop/config-dev.json");
  put("com.talverohq.desktop", "config.json");
  EXPECT_EQ(found(), "com.talverohq.desktop/config.json");
  // This version's own store is never taken, the file beside it is.
  EXPECT_EQ(found(legacy_path("com.talverohq.desktop")), "com.talverohq.desktop/config-dev.json");
  put("talvero", "config-dev.json");
  EXPECT_EQ(found(), "talvero/config-dev.json");
  put("talvero", "config.json");
  EXPECT_EQ(found(), "talvero/config.json");
  put("talvero-hq", "config-dev.json");
  EXPECT_EQ(found(), "talvero-hq/config-dev.json");
  put("talvero-hq", "config.json");
  EXPECT_EQ(found(), "talvero-hq/config.json");
  put("Talvero", "config-dev.json");
  EXPECT_EQ(found(), "Talvero/config-dev.json");
  put("Talvero", "config.json");
  EXPECT_EQ(found(), "Talvero/config.json");

  // Unreadable candidates are passed over.
  put("Talvero", "config.json", "{broken");
  // The first four candidates now fail in four ways: broken JSON, a byte that is not UTF-8, text
  // after the value and a folder in place of a file. The fifth is the first one left.
  put("Talvero", "config-dev.json", "{\"a\": \"\xfe\"}");
  put("talvero-hq", "config.json", "1 2");
  // The file must go first, because a folder cannot be created where a regular file stands.
  fs::remove(legacy_path("talvero-hq", "config-dev.json"));
  fs::create_directory(legacy_path("talvero-hq", "config-dev.json"));
  EXPECT_EQ(found(), "talvero/config.json");

  // Any JSON value counts.
  put("talvero", "config.json", " [1] ");
  // The text is the compact form of the parsed value, so the spaces around it in the file are
  // gone.
  EXPECT_EQ(found(), "[1]");
}

// A byte-order mark makes a candidate unreadable: it must not win over a
// later candidate that is valid.
TEST_F(FindLegacyStoreTest, ByteOrderMarkMakesACandidateUnreadable) {
  // The JSON after the mark is valid, so nothing but the mark can make the search pass this
  // candidate over.
  put("Talvero", "config.json", "\xEF\xBB\xBF" + Json{{"from", "with mark"}}.dump());
  put("talvero", "config.json");
  EXPECT_EQ(found(), "talvero/config.json");
}

TEST_F(FindLegacyStoreTest, HomeDecidesWhereAndWhether) {
  put("Talvero", "config.json");
  {
    // XDG_CONFIG_HOME still names a folder with a valid candidate, yet without HOME the search
    // finds nothing.
    ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(found(), std::nullopt);
  }
  {
    ScopedEnv default_config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(found(), "Talvero/config.json");  // $HOME/.config
    // Moves the folder away to show that the match above came from the config folder below HOME
    // and from no other place.
    fs::rename(config_home_, root_ / "elsewhere");
    EXPECT_EQ(found(), std::nullopt);
  }
}

// A secret is accepted in exactly one spelling. "plain:aA==" gives "h", while "plain:aB==" has the
// same eight data bits but a leftover bit set, so it is refused. Note that "plain:" alone is a
// valid empty secret, not a failure.
TEST(DecodeLegacySecret, OnlyThePlainCanonicalFormIsRead) {
  struct Case {
    const char* text;
    std::optional<std::string> secret;
  };
  const std::vector<Case> cases = {
      {"plain:", ""},
      {"plain:aGVsbG8=", "hello"},
      {"plain:aGk=", "hi"},
      {"plain:aA==", "h"},
      {"plain:8J+Ygg==", "\xF0\x9F\x98\x82"},
      {"plain:Pz8/", "???"},
      {"plain:aGVsbG8", std::nullopt},    // padding missing
      {"PLAIN:aGVsbG8=", std::nullopt},   // prefix is case-sensitive
      {"plain:aGVsbG9=", std::nullopt},   // leftover bits set
      {"plain:aB==", std::nullopt},       // leftover bits set
      {"plain:/w==", std::nullopt},       // 0xFF is not UTF-8
      {"plain:aGVs bG8=", std::nullopt},  // whitespace
      {"plain:aGVsbG8=\n", std::nullopt},
      {"plain:aA==aGk=", std::nullopt},   // padding inside
      {"plain:a===", std::nullopt},
      {"plain:aGVsbG8-", std::nullopt},   // URL-safe alphabet
      {"plai", std::nullopt},
      {"encrypted:aGk=", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_legacy_secret(c.text), c.secret) << c.text;
  }
}

}  // namespace
}  // namespace talvero::store
