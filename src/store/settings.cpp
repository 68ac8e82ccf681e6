/*
 * Brings settings of any shape into the one the application relies on, by filling gaps from a
 * single table of defaults and then repairing chosen members. Lists are rebuilt through maps,
 * which drop duplicates and sort in one step. The store readers run these repairs on a copy at
 * each call, under the record's lock, and put the record's own history over whatever the settings
 * hold under that name. A patch is merged between two such passes, so its values meet the same
 * rules as stored ones.
 */
#include "store/settings.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "store/history.h"
#include "store/store_cells.h"
#include "store/stt_engine.h"
#include "util/unicode.h"

namespace talvero::store {

namespace {

const Json& default_assistant_triggers() {
  static const Json triggers = {
      {"wakePhrase", "Hey Orvel"},
      {"editPhrase", "edit this"},
      {"screenshotPhrase", "look at this"},
      {"openPhrase", "open"},
  };
  return triggers;
}

// The kind test comes first because `get_ref` throws on other kinds. The match is exact: "Remote"
// is not "remote", so as a mode it is repaired to "local".
bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// The member's text trimmed, or empty when it is missing or not a text.
std::string trimmed_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return util::trim_white_space(it->get_ref<const std::string&>());
}

// Members outside the defaults pass through, and a kept phrase is not trimmed: " hi " stays as it
// is, while a blank text or a number gives way to the default.
Json normalize_triggers(const Json& value) {
  Json triggers = value.is_object() ? value : Json::object();
  for (const auto& [name, fallback] : default_assistant_triggers().items()) {
    auto it = triggers.find(name);
    bool keep = it != triggers.end() && it->is_string() && !util::is_blank(it->get_ref<const std::string&>());
    if (!keep) triggers[name] = fallback;
  }
  return triggers;
}

}  // namespace

// The numbers are unsigned so they are written without a decimal point.
// Never destroyed: a processing job that is still running while the process
// exits reads the defaults after the static destructors have run.
const Json& setting_defaults() {
  static const Json& defaults = *std::make_unique<Json>(Json{
      {"shortcut", "Fn"},
      {"pushToTalkEnabled", true},
      {"transcriptionMode", "local"},
      {"cloudBackupEnabled", true},
      {"language", "en"},
      {"uiSoundsEnabled", false},
      {"launchAtStartup", true},
      {"selectedMicrophone", nullptr},
      {"overlayPosition", {{"x", 0u}, {"y", 0u}}},
      {"overlaySize", {{"width", 360u}, {"height", 96u}}},
      {"dictionary", Json::array()},
      {"promptWords", Json::array()},
      {"aiCleanup", {{"enabled", false}, {"model", "llama-3.3-70b-versatile"}, {"level", "balanced"}}},
      {"assistantTriggers", default_assistant_triggers()},
      {"assistantWebSearchEnabled", true},
      {"sttEngine", kParakeetEngine},
  }).release();
  return defaults;
}

Json default_settings() {
  Json settings = setting_defaults();
  settings["transcriptionHistory"] = Json::array();
  return settings;
}

Json normalize_settings(Json value) {
  Json settings = value.is_object() ? std::move(value) : Json::object();
  for (const auto& [key, fallback] : setting_defaults().items()) {
    auto it = settings.find(key);
    // Only absence and null are repaired here: 7 under `language` stays. `selectedMicrophone` has
    // null as its default, so for it this only makes sure that the key exists.
    if (it == settings.end() || it->is_null()) settings[key] = fallback;
  }
  normalize_shortcut_members(settings);

  Json& language = settings["language"];
  if (is_text(language, "")) language = "en";

  Json& mode = settings["transcriptionMode"];
  if (!is_text(mode, "local") && !is_text(mode, "remote")) mode = "local";

  Json& cloud_backup = settings["cloudBackupEnabled"];
  // A wrong kind is replaced here, whereas `pushToTalkEnabled` keeps one and leaves the fallback
  // to its getter.
  if (!cloud_backup.is_boolean()) cloud_backup = true;

  Json& engine = settings["sttEngine"];
  if (!is_text(engine, kParakeetEngine) && !is_text(engine, kCanaryEngine)) engine = kParakeetEngine;

  settings["assistantTriggers"] = normalize_triggers(settings["assistantTriggers"]);
  settings["dictionary"] = normalize_dictionary(settings["dictionary"]);
  settings["promptWords"] = normalize_prompt_words(settings["promptWords"]);
  return settings;
}

void normalize_shortcut_members(Json& settings) {
  if (!settings.is_object()) settings = Json::object();
  // `[]` adds a missing key as null, so the null test below covers both cases.
  Json& shortcut = settings["shortcut"];
  bool retired = is_text(shortcut, "HoldAlt") || is_text(shortcut, "DoubleTapCmd");
  if (shortcut.is_null() || is_text(shortcut, "") || retired) shortcut = "Fn";
  Json& push_to_talk = settings["pushToTalkEnabled"];
  if (push_to_talk.is_null()) push_to_talk = true;
}

Json normalize_dictionary(const Json& value) {
  if (!value.is_array()) return Json::array();
  // Keyed by (lower(from) + "::" + to, lower(from), to): the joined text gives
  // the order, the pair tells entries apart ("a::b"→"c" and "a"→"b::c" share
  // a joined text but are different entries).
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<std::string, std::string>> entries;
  for (const Json& element : value) {
    if (!element.is_object()) continue;
    std::string from = trimmed_member(element, "from");
    auto to_member = element.find("to");
    if (to_member == element.end() || !to_member->is_string()) continue;
    std::string to = util::trim_white_space(to_member->get_ref<const std::string&>());
    if (from.empty() || to.empty()) continue;
    // Only `from` is lower-cased. "Foo"→"bar" followed by "foo"→"bar" keeps the first, still
    // spelled "Foo"; "foo"→"Bar" is a separate entry and sorts ahead of it, as "foo::Bar" precedes
    // "foo::bar" in byte order.
    std::string lower_from = util::to_lower_full(from);
    std::string joined = lower_from + "::" + to;
    // try_emplace keeps the first occurrence.
    entries.try_emplace({std::move(joined), std::move(lower_from), to}, std::move(from), std::move(to));
  }
  Json result = Json::array();
  for (auto& [key, entry] : entries) {
    result.push_back({{"from", std::move(entry.first)}, {"to", std::move(entry.second)}});
  }
  return result;
}

Json normalize_prompt_words(const Json& value) {
  if (!value.is_array()) return Json::array();
  std::map<std::string, std::string> words;  // lower-cased form → first spelling
  for (const Json& element : value) {
    if (!element.is_string()) continue;
    std::string word = util::trim_white_space(element.get_ref<const std::string&>());
    if (word.empty()) continue;
    // `std::move` is only a cast here, so the key is computed from the intact word whichever
    // argument is evaluated first. "GPU" followed by "gpu" leaves one word, "GPU".
    words.try_emplace(util::to_lower_full(word), std::move(word));
  }
  Json result = Json::array();
  for (auto& [key, word] : words) result.push_back(std::move(word));
  return result;
}

// The assignment replaces a history that came back inside the settings, which normalising lets
// through.
Json settings_with_history(const StoredAppData& record, const util::Clock& clock) {
  Json settings = normalize_settings(record.settings);
  settings["transcriptionHistory"] = record.transcription_history.normalized_items(clock);
  return settings;
}

Json read_settings(StoreCells& store, const util::Clock& clock) {
  // A C++ mutex is never poisoned, so the "defaults on a poisoned lock" branch cannot arise.
  return store.record.with([&](const StoredAppData& record) { return settings_with_history(record, clock); });
}

// The lock is held until the whole text is built, so settings and history come from the same state
// of the record.
std::string read_settings_text(StoreCells& store, const util::Clock& clock) {
  return store.record.with([&](const StoredAppData& record) {
    Json settings = normalize_settings(record.settings);
    settings["transcriptionHistory"] = nullptr;  // holds the history's place in the key order
    std::string text = "{";
    for (const auto& [key, value] : settings.items()) {
      if (text.size() > 1) text.push_back(',');
      text += util::quote_json_string(key);
      text.push_back(':');
      if (key == "transcriptionHistory") {
        record.transcription_history.append_normalized_json_text(text, clock);
      } else {
        text += util::to_json_text(value);
      }
    }
    text.push_back('}');
    return text;
  });
}

// Members are replaced whole, not merged inside: a patch of `{"aiCleanup": {"enabled": true}}`
// drops the stored `model` and `level`. A null in the patch resets a member that has a default,
// because the second pass fills it again.
Json merge_settings(const Json& base, const Json& patch) {
  Json merged = normalize_settings(base);
  if (patch.is_object()) {
    for (const auto& [key, value] : patch.items()) merged[key] = value;
  }
  return normalize_settings(std::move(merged));
}

}  // namespace talvero::store
