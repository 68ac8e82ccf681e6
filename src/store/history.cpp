#include "store/history.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "util/unicode.h"

namespace talvero::store {

namespace {

const std::string* string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::optional<double> finite_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  double number = it->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

bool member_is(const Json& object, const char* key, std::string_view text) {
  const std::string* value = string_member(object, key);
  return value && *value == text;
}

// The item with only the known keys, or none when it has no usable id or text.
std::optional<Json> rebuild_item(const Json& item, double now_ms) {
  if (!item.is_object()) return std::nullopt;
  const std::string* id = string_member(item, "id");
  const std::string* text = string_member(item, "text");
  if (!id || !text) return std::nullopt;
  std::string trimmed_id = util::trim_white_space(*id);
  std::string trimmed_text = util::trim_white_space(*text);
  if (trimmed_id.empty() || trimmed_text.empty()) return std::nullopt;

  const bool assistant = member_is(item, "kind", "assistant");
  Json entry = {
      {"id", std::move(trimmed_id)},
      {"text", *text},
      {"timestamp", finite_member(item, "timestamp").value_or(now_ms)},
      {"mode", member_is(item, "mode", "remote") ? "remote" : "local"},
      {"kind", assistant ? "assistant" : "transcription"},
  };
  if (!assistant) {
    if (const std::string* original = string_member(item, "originalText")) {
      std::string trimmed = util::trim_white_space(*original);
      if (!trimmed.empty() && trimmed != trimmed_text) entry["originalText"] = std::move(trimmed);
    }
  } else if (const std::string* question = string_member(item, "question")) {
    std::string trimmed = util::trim_white_space(*question);
    if (!trimmed.empty()) entry["question"] = std::move(trimmed);
  }
  if (auto duration = finite_member(item, "duration")) entry["duration"] = *duration;
  return entry;
}

}  // namespace

std::vector<Json> normalize_history(const std::vector<Json>& items, const util::Clock& clock) {
  const double now_ms = static_cast<double>(util::unix_ms(clock.wall_now()));
  // Keyed by id in byte order; a later entry with the same id replaces the earlier one.
  std::map<std::string, Json> by_id;
  for (const Json& item : items) {
    auto entry = rebuild_item(item, now_ms);
    if (!entry) continue;
    std::string id = (*entry)["id"].get<std::string>();
    by_id.insert_or_assign(std::move(id), std::move(*entry));
  }

  std::vector<Json> result;
  result.reserve(by_id.size());
  for (auto& [id, entry] : by_id) result.push_back(std::move(entry));
  // Stable, so entries with equal timestamps stay in id order.
  std::stable_sort(result.begin(), result.end(), [](const Json& a, const Json& b) {
    return a["timestamp"].get<double>() < b["timestamp"].get<double>();
  });
  return result;
}

}  // namespace talvero::store
