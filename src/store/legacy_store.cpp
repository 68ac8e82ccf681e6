/*
 * Finds the earlier version's store, reads its secrets and copies its values into the current
 * record. The search tries each folder and file name in a fixed order and takes the first one that
 * parses. The import then merges settings, replaces the history and flags where the old values
 * have the right type, and returns the decoded secrets to the caller instead of placing them in
 * the record. Unsuitable values are skipped one by one, so one bad member does not stop the rest.
 */
#include "store/legacy_store.h"

#include <array>
#include <cstdlib>

#include "store/history.h"
#include "store/settings.h"
#include "util/file_io.h"
#include "util/unicode.h"

namespace talvero::store {

namespace {

// The order is the priority: both files of one folder are tried before the next folder.
constexpr std::array<std::string_view, 4> kLegacyFolders = {"Talvero", "talvero-hq", "talvero",
                                                            "com.talverohq.desktop"};
constexpr std::array<std::string_view, 2> kLegacyFiles = {"config.json", "config-dev.json"};

// The settings keys taken over from the earlier store; the assistant settings
// are newer than that version and keep our values.
constexpr std::array<std::string_view, 14> kImportedSettingsKeys = {
    "shortcut",         "pushToTalkEnabled", "transcriptionMode",  "cloudBackupEnabled", "language",
    "uiSoundsEnabled",  "launchAtStartup",   "selectedMicrophone", "overlayPosition",    "overlaySize",
    "dictionary",       "promptWords",       "aiCleanup",          "sttEngine",
};

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; none
// without a home folder.
std::optional<std::filesystem::path> legacy_base_folder() {
  // Checked first, so without HOME there is no search even when XDG_CONFIG_HOME is set.
  auto home = non_empty_env("HOME");
  if (!home) return std::nullopt;
  if (auto config_home = non_empty_env("XDG_CONFIG_HOME")) {
    std::filesystem::path folder(*config_home);
    // A relative path is ignored and the default under HOME is used.
    if (folder.is_absolute()) return folder;
  }
  return std::filesystem::path(*home) / ".config";
}

std::optional<Json> read_candidate(const std::filesystem::path& path) {
  // Taking the error code keeps `exists` from throwing; a path that cannot be examined is passed
  // over like a missing one.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  auto bytes = util::read_file(path);
  if (!bytes || !util::is_valid_utf8(bytes.value())) return std::nullopt;
  // Exactly one JSON value with only whitespace around it (no byte-order mark).
  auto value = util::parse_json(bytes.value());
  if (!value) return std::nullopt;
  return std::move(value).value();
}

// The six bits of a Base64 symbol of the standard alphabet; -1 otherwise.
int base64_value(char symbol) {
  if (symbol >= 'A' && symbol <= 'Z') return symbol - 'A';
  if (symbol >= 'a' && symbol <= 'z') return symbol - 'a' + 26;
  if (symbol >= '0' && symbol <= '9') return symbol - '0' + 52;
  if (symbol == '+') return 62;
  if (symbol == '/') return 63;
  return -1;
}

// Padded, canonical Base64 only: whole groups of four, "=" only to fill the
// last group, and the unused low bits of the last symbol zero.
std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    bool last = group + 4 == text.size();
    std::size_t padding = 0;
    // Only the last group may be padded. A "=" anywhere else reaches `base64_value`, which gives
    // -1, and the whole text is refused.
    if (last && text[group + 3] == '=') padding = text[group + 2] == '=' ? 2 : 1;
    std::array<int, 4> bits{};
    for (std::size_t i = 0; i < 4 - padding; ++i) {
      bits[i] = base64_value(text[group + i]);
      if (bits[i] < 0) return std::nullopt;
    }
    // With two "=" only the top two bits of the second symbol are used. "TQ==" has the values 19
    // and 16 and gives the byte 77; "TR==" has 17, whose low bits are not zero, and is refused.
    if (padding == 2 && (bits[1] & 0x0F) != 0) return std::nullopt;
    if (padding == 1 && (bits[2] & 0x03) != 0) return std::nullopt;
    // Four symbols of six bits make three bytes; each "=" leaves out one byte from the end.
    out.push_back(static_cast<char>((bits[0] << 2) | (bits[1] >> 4)));
    if (padding < 2) out.push_back(static_cast<char>(((bits[1] & 0x0F) << 4) | (bits[2] >> 2)));
    if (padding < 1) out.push_back(static_cast<char>(((bits[2] & 0x03) << 6) | bits[3]));
  }
  return out;
}

const Json* find_pointer(const Json& value, const char* pointer) {
  Json::json_pointer path(pointer);
  // `at` throws for a path that is not there, so `contains` is asked first. The result points into
  // `value`.
  return value.contains(path) ? &value.at(path) : nullptr;
}

std::optional<std::string> decode_secret_at(const Json& legacy, const char* pointer) {
  const Json* secret = find_pointer(legacy, pointer);
  if (secret == nullptr || !secret->is_string()) return std::nullopt;
  return decode_legacy_secret(secret->get_ref<const std::string&>());
}

}  // namespace

std::optional<Json> find_legacy_store(const std::optional<std::filesystem::path>& current_store_path) {
  auto base = legacy_base_folder();
  if (!base) return std::nullopt;
  for (std::string_view folder : kLegacyFolders) {
    for (std::string_view file : kLegacyFiles) {
      std::filesystem::path candidate = *base / folder / file;
      // Compares the paths as written, without asking the file system.
      if (current_store_path && candidate == *current_store_path) continue;
      if (auto value = read_candidate(candidate)) return value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> decode_legacy_secret(std::string_view text) {
  constexpr std::string_view kPrefix = "plain:";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  auto bytes = decode_base64_strict(text.substr(kPrefix.size()));
  // The decoded bytes can be anything, so they are checked before they are passed on as text.
  if (!bytes || !util::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

LegacySecrets import_legacy_store(const Json& legacy, const Json& default_settings, StoredAppData& record,
                                  const util::Clock& clock) {
  // Starts from the defaults merged with the record's own settings, so a key the earlier store
  // lacks keeps its current value. Imported values are laid on top as they are, which is why
  // `normalize_settings` runs only after the loop.
  Json settings = merge_settings(default_settings, record.settings);
  if (legacy.is_object()) {
    for (std::string_view key : kImportedSettingsKeys) {
      // A value too deep for our file is not taken: the reader would refuse
      // the record at the next start.
      if (auto found = legacy.find(key); found != legacy.end() && fits_in_record(*found, 2)) {
        settings[std::string(key)] = *found;
      }
    }
  }
  record.settings = normalize_settings(std::move(settings));

  if (legacy.is_object()) {
    if (auto history = legacy.find("transcriptionHistory"); history != legacy.end() && history->is_array()) {
      // Replaces the record's history and does not add to it; an empty array leaves an empty
      // history.
      record.transcription_history = History::normalized(history->get<std::vector<Json>>(), clock);
    }
    if (auto flag = legacy.find("onboardingCompleted"); flag != legacy.end() && flag->is_boolean()) {
      record.onboarding_completed = flag->get<bool>();
    }
    if (auto flag = legacy.find("hasSignedInBefore"); flag != legacy.end() && flag->is_boolean()) {
      record.has_signed_in_before = flag->get<bool>();
    }
  }

  // A missing member leaves the record's cached state as it is, while a null one clears it.
  if (const Json* cached = find_pointer(legacy, "/authSession/cachedState")) {
    // Null in the record means "none", as when the file is read.
    record.cached_auth_state = cached->is_null() ? std::nullopt : std::optional<Json>(*cached);
  }

  if (legacy.is_object()) {
    if (auto remember = legacy.find("rememberMe"); remember != legacy.end()) {
      // These stand for whatever is missing or unusable. Once `rememberMe` is present, the
      // record's choice is replaced: a bare `true` instead of an object gives a null email and
      // `enabled` false.
      Json enabled = false;
      Json email = nullptr;
      if (remember->is_object()) {
        if (auto found = remember->find("enabled"); found != remember->end() && found->is_boolean()) {
          enabled = *found;
        }
        if (auto found = remember->find("email"); found != remember->end()) email = *found;
      }
      record.remember_me = Json{{"email", std::move(email)}, {"enabled", std::move(enabled)}};
    }
  }

  LegacySecrets secrets;
  // Each secret is decoded by itself, so one that is missing or malformed leaves the other
  // available.
  secrets.refresh_token = decode_secret_at(legacy, "/authSession/refreshToken");
  secrets.password = decode_secret_at(legacy, "/rememberMe/encryptedPassword");
  return secrets;
}

}  // namespace talvero::store
