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

// The item with only the known keys, or none when it has no usable id or
// text. The texts are moved out of `item`.
std::optional<Json> rebuild_item(Json& item, double now_ms) {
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
      {"text", std::move(item["text"].get_ref<std::string&>())},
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

double now_ms(const util::Clock& clock) { return static_cast<double>(util::unix_ms(clock.wall_now())); }

const std::string& id_of(const Json& entry) { return entry.find("id")->get_ref<const std::string&>(); }
double timestamp_of(const Json& entry) { return entry.find("timestamp")->get<double>(); }

// The order of a normalised list: by timestamp, equal timestamps by id bytes.
bool comes_before(const Json& a, const Json& b) {
  const double ta = timestamp_of(a);
  const double tb = timestamp_of(b);
  return ta < tb || (ta == tb && id_of(a) < id_of(b));
}

// The item's text at its place in the store file: inside the history array,
// which is a member of the top-level object.
std::string item_text(const Json& item) { return util::to_pretty_json_text(item, 2); }

}  // namespace

std::vector<Json> normalize_history(const std::vector<Json>& items, const util::Clock& clock) {
  return normalize_history(std::vector<Json>(items), clock);
}

std::vector<Json> normalize_history(std::vector<Json>&& items, const util::Clock& clock) {
  const double now = now_ms(clock);
  // Keyed by id in byte order; a later entry with the same id replaces the earlier one.
  std::map<std::string, Json> by_id;
  for (Json& item : items) {
    auto entry = rebuild_item(item, now);
    if (!entry) continue;
    std::string id = id_of(*entry);
    by_id.insert_or_assign(std::move(id), std::move(*entry));
  }

  std::vector<Json> result;
  result.reserve(by_id.size());
  for (auto& [id, entry] : by_id) result.push_back(std::move(entry));
  // Stable, so entries with equal timestamps stay in id order.
  std::stable_sort(result.begin(), result.end(),
                   [](const Json& a, const Json& b) { return timestamp_of(a) < timestamp_of(b); });
  return result;
}

History::History(std::vector<Json> items) : items_(std::move(items)), normalized_(items_.empty()) {}

History::History(std::initializer_list<Json> items) : History(std::vector<Json>(items)) {}

// Removes the items (and their texts) that `predicate` picks, keeping the others' order.
template <class Predicate>
std::size_t History::erase_items_if(Predicate predicate) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (predicate(items_[i])) continue;
    if (kept != i) {
      items_[kept] = std::move(items_[i]);
      if (normalized_) texts_[kept] = std::move(texts_[i]);
    }
    ++kept;
  }
  const std::size_t removed = items_.size() - kept;
  items_.resize(kept);
  if (normalized_) texts_.resize(kept);
  return removed;
}

History History::normalized(std::vector<Json> items, const util::Clock& clock) {
  History history;
  history.items_ = normalize_history(std::move(items), clock);
  history.keep_texts();
  return history;
}

std::vector<Json> History::normalized_items(const util::Clock& clock) const {
  return normalized_ ? items_ : normalize_history(items_, clock);
}

void History::normalize(const util::Clock& clock) {
  if (normalized_) return;
  items_ = normalize_history(std::move(items_), clock);
  normalized_ = true;
  keep_texts();
}

void History::add(const Json& item, const util::Clock& clock) {
  if (!normalized_) {
    items_.push_back(item);
    normalize(clock);
    return;
  }
  // The whole rule applied to a normalised list plus one item comes down to
  // this: the item cleaned (or dropped), the entry with its id replaced, and
  // the item put where the (timestamp, id) order wants it.
  Json copy = item;
  auto entry = rebuild_item(copy, now_ms(clock));
  if (!entry) return;
  const std::string& id = id_of(*entry);
  erase_items_if([&](const Json& existing) { return id_of(existing) == id; });
  auto place = std::upper_bound(items_.begin(), items_.end(), *entry, comes_before);
  auto index = place - items_.begin();
  texts_.insert(texts_.begin() + index, item_text(*entry));
  items_.insert(place, std::move(*entry));
}

std::size_t History::remove_id(const std::string& id) {
  return erase_items_if([&](const Json& entry) {
    auto found = entry.find("id");
    return found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == id;
  });
}

void History::clear() {
  items_.clear();
  texts_.clear();
  normalized_ = true;
}

void History::append_json_text(std::string& out) const {
  if (items_.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    out += "    ";
    if (normalized_) {
      out += texts_[i];
    } else {
      util::append_pretty_json_text(out, items_[i], 2);
    }
    out += i + 1 < items_.size() ? ",\n" : "\n";
  }
  out += "  ]";
}

void History::append_normalized_json_text(std::string& out, const util::Clock& clock) const {
  if (normalized_) {
    append_json_text(out);
  } else {
    normalized(items_, clock).append_json_text(out);
  }
}

std::string History::json_text() const {
  std::size_t size = 8;
  for (const std::string& text : texts_) size += text.size() + 6;  // none kept: grows as it goes
  std::string out;
  out.reserve(size);
  append_json_text(out);
  return out;
}

void History::keep_texts() {
  texts_.clear();
  texts_.reserve(items_.size());
  for (const Json& item : items_) texts_.push_back(item_text(item));
}

void to_json(Json& out, const History& history) { out = Json(history.items()); }

}  // namespace talvero::store
