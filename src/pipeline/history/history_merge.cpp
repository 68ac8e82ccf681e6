#include "pipeline/history/history_merge.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "pipeline/history/history_bounds.h"
#include "util/time.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// The backup's key: its `clientId` when it has one (even one that is not
// usable), else its `id`; none unless it is a non-empty string.
std::optional<std::string> backup_key(const Json& backup) {
  if (!backup.is_object()) return std::nullopt;
  auto found = backup.find("clientId");
  if (found == backup.end()) found = backup.find("id");
  if (found == backup.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// `recordedAt` as Unix milliseconds (0 before 1970), else the time of the restore.
double backup_timestamp(const Json& backup, double now_ms) {
  auto found = backup.find("recordedAt");
  if (found == backup.end() || !found->is_string()) return now_ms;
  auto parsed = util::parse_rfc3339_ms(found->get_ref<const std::string&>());
  if (!parsed) return now_ms;
  return static_cast<double>(std::max<std::int64_t>(*parsed, 0));
}

// The history entry made from a backup; normalisation cleans it afterwards.
Json restored_entry(const Json& backup, const std::string& key, double now_ms) {
  auto member_or = [&](const char* name, Json fallback) {
    auto found = backup.find(name);
    return found == backup.end() ? fallback : *found;
  };
  Json entry = {{"id", key},
                {"text", member_or("text", "")},
                {"timestamp", backup_timestamp(backup, now_ms)},
                {"duration", member_or("duration", nullptr)},
                {"mode", member_or("mode", "local")}};
  for (const char* name : {"kind", "originalText", "question"}) {
    if (auto found = backup.find(name); found != backup.end()) entry[name] = *found;
  }
  return entry;
}

}  // namespace

// The known keys are those before the merge, so two new backups with one key
// are both taken (and counted; normalisation keeps the later).
std::size_t merge_history_backups(std::vector<Json>& history, const Json& backups, double now_ms) {
  std::set<std::string> known;
  for (const Json& entry : history) {
    if (auto id = entry.find("id"); id != entry.end() && id->is_string()) known.insert(id->get<std::string>());
  }
  std::size_t restored = 0;
  for (const Json& backup : backups) {
    auto key = backup_key(backup);
    if (!key || known.contains(*key)) continue;
    history.push_back(restored_entry(backup, *key, now_ms));
    bound_history_texts(history.back());
    ++restored;
  }
  return restored;
}

}  // namespace talvero::pipeline
