/*
 * Checks the rules that turn stored settings JSON into settings the program can use: defaults,
 * repair of single members, clean-up of the dictionary and prompt words, and laying a patch over a
 * base. The rules are tested on plain values first, and the last test then reads a snapshot from a
 * StoreCells record. Normalising has to be stable, so settings that have passed through it once
 * come out unchanged the second time.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "store/store_cells.h"

namespace talvero::store {
namespace {

// Works on its own copy. The history is the one member that default_settings has and normalising
// does not add, which makes the difference between 17 and 16.
Json without_history(Json settings) {
  settings.erase("transcriptionHistory");
  return settings;
}

TEST(DefaultSettings, SeventeenMembersWithUnsignedNumbers) {
  Json defaults = default_settings();
  EXPECT_EQ(defaults.size(), 17u);
  EXPECT_EQ(defaults["transcriptionHistory"], Json::array());
  // JSON numbers compare equal across signed and unsigned types, so an equality check would miss a
  // change of type; it is asked for directly.
  EXPECT_TRUE(defaults["overlaySize"]["width"].is_number_unsigned());
  EXPECT_TRUE(defaults["overlayPosition"]["x"].is_number_unsigned());
  EXPECT_EQ(normalize_settings(defaults), defaults);
}

TEST(NormalizeSettings, NonObjectsGiveTheSixteenDefaults) {
  const Json sixteen = without_history(default_settings());
  // An empty object belongs here too: with no members to keep, it gives the same defaults as a
  // value of the wrong type.
  for (const Json& value : {Json(nullptr), Json(5), Json::object(), Json::array()}) {
    EXPECT_EQ(normalize_settings(value), sixteen) << value.dump();
  }
}

TEST(NormalizeSettings, RepairsEachMemberByItsRule) {
  struct Case {
    const char* key;
    Json stored;
    Json expected;
  };
  // The rules differ per member. An empty language is replaced but three spaces stay; modes and
  // retired shortcuts match by exact case, so "Remote" falls back to "local" and "holdalt" is
  // kept. A null uiSoundsEnabled becomes false, and some members of the wrong type pass through
  // untouched.
  const Case cases[] = {
      {"language", "", "en"},
      {"language", nullptr, "en"},
      {"language", "   ", "   "},
      {"language", 7, 7},
      {"transcriptionMode", "Remote", "local"},
      {"transcriptionMode", "remote", "remote"},
      {"transcriptionMode", true, "local"},
      {"sttEngine", "Canary", "parakeet"},
      {"sttEngine", "canary", "canary"},
      {"cloudBackupEnabled", "false", true},
      {"cloudBackupEnabled", false, false},
      {"pushToTalkEnabled", "no", "no"},
      {"uiSoundsEnabled", nullptr, false},
      {"selectedMicrophone", nullptr, nullptr},
      {"selectedMicrophone", "USB Mic", "USB Mic"},
      {"shortcut", "HoldAlt", "Fn"},
      {"shortcut", "DoubleTapCmd", "Fn"},
      {"shortcut", "", "Fn"},
      {"shortcut", "holdalt", "holdalt"},
      {"shortcut", 3, 3},
      {"aiCleanup", {{"enabled", true}}, {{"enabled", true}}},
      {"overlaySize", "big", "big"},
      {"dictionary", "not a list", Json::array()},
      {"promptWords", nullptr, Json::array()},
      {"recentLanguages", {"de", "fr"}, {"de", "fr"}},
      {"transcriptionHistory", {1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    Json settings = normalize_settings(Json{{c.key, c.stored}});
    EXPECT_EQ(settings[c.key], c.expected) << c.key << " = " << c.stored.dump();
    // A second pass must change nothing, or settings would drift each time they are normalised.
    EXPECT_EQ(normalize_settings(settings), settings) << c.key;
  }
}

TEST(NormalizeSettings, AssistantTriggersKeepTheirTextUntrimmed) {
  const Json defaults = default_settings()["assistantTriggers"];
  // A value that is no object is replaced by the full set of default phrases.
  EXPECT_EQ(normalize_settings(Json{{"assistantTriggers", "text"}})["assistantTriggers"], defaults);

  // Phrases are repaired one by one. Blank is judged by Unicode white space, so U+3000 with a
  // space and a tab falls back to "edit this", while "  Hey Bob  " keeps its outer spaces. The
  // unknown member "custom" survives.
  Json triggers = normalize_settings(Json{{"assistantTriggers",
                                           {{"wakePhrase", "  Hey Bob  "},
                                            {"editPhrase", " \u3000\t"},
                                            {"screenshotPhrase", 5},
                                            {"openPhrase", nullptr},
                                            {"custom", "kept"}}}})["assistantTriggers"];
  EXPECT_EQ(triggers, (Json{{"wakePhrase", "  Hey Bob  "},
                             {"editPhrase", "edit this"},
                             {"screenshotPhrase", "look at this"},
                             {"openPhrase", "open"},
                             {"custom", "kept"}}));

  EXPECT_EQ(normalize_settings(Json{{"assistantTriggers", {{"wakePhrase", "   "}}}})["assistantTriggers"]["wakePhrase"],
            "Hey Orvel");
}

Json entry(const char* from, const char* to) { return Json{{"from", from}, {"to", to}}; }

TEST(NormalizeDictionary, TrimsDeduplicatesAndSorts) {
  // A single entry that is not inside a list gives an empty dictionary; it is not wrapped into
  // one.
  EXPECT_EQ(normalize_dictionary(Json{{"from", "a"}}), Json::array());

  // First of equal keys wins; order is by key, not by input.
  EXPECT_EQ(normalize_dictionary({entry(" Foo ", " bar "), entry("foo", "bar"), entry("Apple", "x")}),
            Json({entry("Apple", "x"), entry("Foo", "bar")}));

  // Only `from` is lower-cased in the key.
  EXPECT_EQ(normalize_dictionary({entry("Foo", "Bar"), entry("foo", "bar")}),
            Json({entry("Foo", "Bar"), entry("foo", "bar")}));

  // Unicode white space is trimmed; a zero-width space is not white space.
  EXPECT_EQ(normalize_dictionary({entry("\u00a0Stra\u00dfe\u3000", "\u2003street\u2029"), entry("\u200bzw", "y")}),
            Json({entry("Stra\u00dfe", "street"), entry("\u200bzw", "y")}));

  // Skipped: not an object, blank or missing texts, non-text `to`, non-text `from`; extra members dropped.
  Json mixed = {5,
                "text",
                entry(" ", "x"),
                entry("x", " "),
                Json{{"from", "x"}},
                Json{{"from", "x"}, {"to", 1}},
                Json{{"from", 1}, {"to", "x"}},
                Json{{"from", "keep"}, {"to", "me"}, {"note", "dropped"}}};
  // One entry out of eight is left, and it has lost its "note" member because entries are rebuilt
  // from the two texts.
  EXPECT_EQ(normalize_dictionary(mixed), Json({entry("keep", "me")}));
}

// "a::b"→"c" and "a"→"b::c" share the joined key but are different entries.
TEST(NormalizeDictionary, EntriesWithTheSameJoinedKeyBothStay) {
  // Joined with "::" both entries read "a::b::c", so a key made that way would drop one of them.
  // The result is also the same for both input orders, with "a" before "a::b".
  Json expected = {entry("a", "b::c"), entry("a::b", "c")};
  EXPECT_EQ(normalize_dictionary({entry("a::b", "c"), entry("a", "b::c")}), expected);
  EXPECT_EQ(normalize_dictionary({entry("a", "b::c"), entry("a::b", "c")}), expected);
}

TEST(NormalizePromptWords, TrimsDeduplicatesAndSortsByLowerCase) {
  // The first spelling wins: " Kubernetes " is trimmed and kept, "kubernetes" is its duplicate,
  // and the empty text and the number are skipped. Sorting then puts "API" first.
  EXPECT_EQ(normalize_prompt_words(Json{" Kubernetes ", "kubernetes", "", 5, "API"}), Json({"API", "Kubernetes"}));
  // Byte order of the lower-cased form: "é" (0xC3…) sorts after "z".
  EXPECT_EQ(normalize_prompt_words(Json{"\u00e9clair", "Zebra", "banana", "Apple"}),
            Json({"Apple", "banana", "Zebra", "\u00e9clair"}));
  // Full lower-casing with the final sigma: the two spellings are one word.
  EXPECT_EQ(normalize_prompt_words(Json{"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"}),
            Json({"\u039f\u0394\u039f\u03a3"}));
  EXPECT_EQ(normalize_prompt_words(Json{{"a", 1}}), Json::array());
  // U+3000 alone is blank and drops out. U+0085 is white space too, so it is trimmed from both
  // sides and leaves "x".
  EXPECT_EQ(normalize_prompt_words(Json{"\u3000", "\u0085x\u0085"}), Json({"x"}));
}

TEST(MergeSettings, LaysThePatchOverTheNormalisedBase) {
  // The patch's empty language replaces "de" and is then normalised to "en": the merged result is
  // repaired after the patch is laid over, and the base value does not come back.
  Json merged = merge_settings(Json{{"language", "de"}, {"recentLanguages", {"de"}}},
                               Json{{"language", ""}, {"promptWords", {"Word"}}});
  EXPECT_EQ(merged["language"], "en");
  EXPECT_EQ(merged["promptWords"], Json({"Word"}));
  EXPECT_EQ(merged["recentLanguages"], Json({"de"}));

  // A nested object in the patch replaces the base's whole.
  Json cleanup = merge_settings(Json::object(), Json{{"aiCleanup", {{"enabled", true}}}});
  // The default members of aiCleanup are gone, because the merge works on whole top-level members
  // and does not go into nested objects.
  EXPECT_EQ(cleanup["aiCleanup"], Json({{"enabled", true}}));

  Json base = Json{{"language", "de"}};
  // A patch that is no object is ignored, even when it is a list with a usable object inside, so
  // the language stays "de".
  EXPECT_EQ(merge_settings(base, Json::array({Json{{"language", "fr"}}})), normalize_settings(base));
}

TEST(ReadSettings, SnapshotCarriesTheNormalisedStoredHistory) {
  StoreCells store;
  store.record.with([](StoredAppData& record) {
    // A history inside the settings must not reach the snapshot; the one in
    // record.transcription_history takes its place.
    record.settings["transcriptionHistory"] = {Json{{"id", "stale"}, {"text", "old"}}};
    record.settings["transcriptionMode"] = "cloud";
    record.transcription_history = {Json{{"id", " 2 "}, {"text", "b"}, {"timestamp", 2}},
                                    Json{{"id", "1"}, {"text", "a"}, {"timestamp", 1}}};
  });
  // A copy taken before the read, used below to show that reading repairs the snapshot and leaves
  // the stored record alone.
  const StoredAppData before = store.record.get();

  const util::ManualClock clock;
  Json snapshot = read_settings(store, clock);
  // "cloud" is not a known mode, so the snapshot says "local".
  EXPECT_EQ(snapshot["transcriptionMode"], "local");
  ASSERT_EQ(snapshot["transcriptionHistory"].size(), 2u);
  // The entries were stored the other way round, and the id " 2 " had spaces: the snapshot orders
  // and trims them.
  EXPECT_EQ(snapshot["transcriptionHistory"][0]["id"], "1");
  EXPECT_EQ(snapshot["transcriptionHistory"][1]["id"], "2");
  EXPECT_EQ(store.record.get(), before);
  EXPECT_EQ(snapshot, settings_with_history(before, clock));

  // The text the pages get reads as the same snapshot, with members on both
  // sides of the history's place, before and after the history is normalised.
  store.record.with([](StoredAppData& record) {
    // Both extra members mention the history's name, one as a nested member and one inside a text,
    // so putting the history into the text by a plain search for that name could hit the wrong
    // place.
    record.settings["aaa"] = Json{{"transcriptionHistory", Json::array()}};
    record.settings["zzz"] = "after \"transcriptionHistory\":[]";
  });
  // The first pass reads a history that is still raw, the second one that was normalised in the
  // record at the end of the first. The text and the JSON snapshot must agree in both states.
  for (int pass = 0; pass < 2; ++pass) {
    auto read_back = util::parse_json(read_settings_text(store, clock));
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    EXPECT_EQ(read_back.value(), read_settings(store, clock)) << pass;
    store.record.with([&](StoredAppData& record) { record.transcription_history.normalize(clock); });
  }
}

}  // namespace
}  // namespace talvero::store
