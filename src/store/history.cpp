/*
 * Cleans loosely shaped JSON items into an ordered history and then holds that history as one
 * string of ready-to-write JSON text. Items given as they are stay values in `raw_` until
 * `normalize` or `add` runs; the cleaned list goes through `keep_texts`, which writes the string
 * and an index of ids, timestamps and offsets. Later edits splice the string and shift the index
 * together, because readers cut items out by those offsets. A string still shared with a
 * `FileText` is copied before an edit, so its reader keeps the old bytes.
 */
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

// The pointer leads into `object` itself, so it holds only until that member is changed or
// removed.
const std::string* string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// Integers count as numbers and come back as doubles. A value that is not finite is treated as
// missing: NaN would break the timestamp ordering, and JSON has no form for it.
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
  // The id is stored trimmed. The trimmed text serves only the blank test here and the comparison
  // with `originalText` below; the stored text keeps its outer white space.
  std::string trimmed_id = util::trim_white_space(*id);
  std::string trimmed_text = util::trim_white_space(*text);
  if (trimmed_id.empty() || trimmed_text.empty()) return std::nullopt;

  const bool assistant = member_is(item, "kind", "assistant");
  // `text` points at a moved-from string after this, which is why later steps compare with
  // `trimmed_text`. A `kind` or `mode` that is missing or unknown falls back to "transcription" or
  // "local".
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
      // An original that differs only in outer white space adds nothing and is dropped: the text "
      // hi " with the original "hi" gives an entry without `originalText`.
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

}  // namespace

// Works on a copy, since the other overload moves the texts out of its items.
std::vector<Json> normalize_history(const std::vector<Json>& items, const util::Clock& clock) {
  return normalize_history(std::vector<Json>(items), clock);
}

std::vector<Json> normalize_history(std::vector<Json>&& items, const util::Clock& clock) {
  // Read once for the whole list, so all items without a timestamp get the same one and end up in
  // id order among themselves.
  const double now = now_ms(clock);
  // Keyed by id in byte order; a later entry with the same id replaces the earlier one.
  std::map<std::string, Json> by_id;
  for (Json& item : items) {
    auto entry = rebuild_item(item, now);
    if (!entry) continue;
    // Copied out first, because `id_of` refers into the entry that the next line moves away.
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

// Tests `raw_` and not `items`, which has been moved from by then. This relies on `raw_` being
// declared before `normalized_`, as members are initialised in that order.
History::History(std::vector<Json> items) : raw_(std::move(items)), normalized_(raw_.empty()) {}

History::History(std::initializer_list<Json> items) : History(std::vector<Json>(items)) {}

namespace {

// `item_text` and `file_text` cut by the lengths of these two, so every writer of `body_` has to
// frame its items with exactly them.
constexpr std::string_view kIndent = "    ";
constexpr std::string_view kSeparator = ",\n";

Json read_item(std::string_view text) {
  auto item = util::parse_json(text);
  // The texts are written by this class from values: they always read back.
  return item ? std::move(item).value() : Json();
}

}  // namespace

History History::normalized(std::vector<Json> items, const util::Clock& clock) {
  History history;
  history.keep_texts(normalize_history(std::move(items), clock));
  return history;
}

// Strips the frame from an entry's segment: one at offset 100 with length 46 has its item text at
// 104, 40 bytes long. The view is good only until the body changes.
std::string_view History::item_text(const Entry& entry) const {
  return std::string_view(*body_).substr(entry.offset + kIndent.size(),
                                          entry.length - kIndent.size() - kSeparator.size());
}

std::vector<Json> History::items() const {
  if (!normalized_) return raw_;
  std::vector<Json> items;
  items.reserve(entries_.size());
  for (const Entry& entry : entries_) items.push_back(read_item(item_text(entry)));
  return items;
}

// `index` is not checked and must be below `size()`. The result is a value of its own, so changing
// it does not change the history.
Json History::operator[](std::size_t index) const {
  return normalized_ ? read_item(item_text(entries_[index])) : raw_[index];
}

std::vector<Json> History::normalized_items(const util::Clock& clock) const {
  return normalized_ ? items() : normalize_history(raw_, clock);
}

void History::normalize(const util::Clock& clock) {
  if (normalized_) return;
  keep_texts(normalize_history(std::move(raw_), clock));
}

std::string& History::own_body() {
  // Under the record's lock, so no one can take a new share meanwhile; a
  // save that still writes an earlier share keeps its bytes.
  if (!body_) {
    // A default or cleared history has no body yet.
    body_ = std::make_shared<std::string>();
  } else if (body_.use_count() > 1) {
    body_ = std::make_shared<std::string>(*body_);
  }
  return *body_;
}

// Fills in the entry's offset and length itself. With segments of 50 and 60 bytes, a 40-byte
// segment put at index 1 gets offset 50, and the entry that was there moves from 50 to 90. The
// offsets are shifted before the new entry joins the vector, so the loop touches only the old
// ones.
void History::insert_entry(std::size_t index, Entry entry, std::string_view segment) {
  std::string& body = own_body();
  entry.offset = index < entries_.size() ? entries_[index].offset : body.size();
  entry.length = segment.size();
  body.insert(entry.offset, segment);
  for (std::size_t i = index; i < entries_.size(); ++i) entries_[i].offset += segment.size();
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
}

void History::erase_entry(std::size_t index) {
  const Entry& entry = entries_[index];
  // Copied because `entry` no longer names the erased item once the vector closes the gap, while
  // its length is still needed to pull the later offsets back.
  const std::size_t offset = entry.offset;
  const std::size_t length = entry.length;
  own_body().erase(offset, length);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  for (std::size_t i = index; i < entries_.size(); ++i) entries_[i].offset -= length;
}

void History::add(const Json& item, const util::Clock& clock) {
  if (!normalized_) {
    raw_.push_back(item);
    normalize(clock);
    return;
  }
  // The whole rule applied to a normalised list plus one item comes down to
  // this: the item cleaned (or dropped), the entry with its id replaced, and
  // the item put where the (timestamp, id) order wants it.
  Json copy = item;
  // Cleaning moves the text out of its argument, hence the copy of the caller's item.
  auto entry = rebuild_item(copy, now_ms(clock));
  // An unusable item returns before `remove_id`, so it cannot cost the list an entry it already
  // holds.
  if (!entry) return;
  Entry kept{id_of(*entry), timestamp_of(*entry)};
  // Has to come before the search: erasing would invalidate `place`, and the old entry must not
  // take part in the order. Adding "a" again with timestamp 300 moves it from 100 to behind "b" at
  // 200.
  remove_id(kept.id);
  auto place = std::upper_bound(entries_.begin(), entries_.end(), kept, [](const Entry& a, const Entry& b) {
    return a.timestamp < b.timestamp || (a.timestamp == b.timestamp && a.id < b.id);
  });
  // Must be the same bytes `keep_texts` would write for this entry, since two normalised histories
  // are compared by their bodies.
  std::string segment(kIndent);
  util::append_pretty_json_text(segment, *entry, 2);
  segment += kSeparator;
  insert_entry(static_cast<std::size_t>(place - entries_.begin()), std::move(kept), segment);
}

std::size_t History::remove_id(const std::string& id) {
  if (!normalized_) {
    // A list as given may hold an id several times, or items without a string id, which are kept.
    return std::erase_if(raw_, [&](const Json& entry) {
      auto found = entry.find("id");
      return found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == id;
    });
  }
  // A normalised list holds each id once.
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.id == id; });
  if (found == entries_.end()) return 0;
  erase_entry(static_cast<std::size_t>(found - entries_.begin()));
  return 1;
}

void History::clear() {
  raw_.clear();
  entries_.clear();
  // Lets go of this history's share only; a `FileText` handed out earlier still owns its bytes.
  body_.reset();
  normalized_ = true;
}

History::FileText History::file_text() const {
  if (!normalized_) {
    // The text is built for this call, and the returned owner keeps it alive for the piece that
    // points into it.
    auto owner = std::make_shared<const std::string>(json_text());
    return FileText{owner, {*owner, {}, {}}};
  }
  // Needs no owner, as a string literal lives as long as the program. It also comes before the use
  // of `body_`, which may be null in an empty history.
  if (entries_.empty()) return FileText{nullptr, {"[]", {}, {}}};
  std::string_view body(*body_);
  // The last item's ",\n" is cut off, as a JSON array takes no comma after its last item; the
  // closing piece brings its own line feed.
  return FileText{body_, {"[\n", body.substr(0, body.size() - kSeparator.size()), "\n  ]"}};
}

void History::append_json_text(std::string& out) const {
  if (normalized_) {
    for (std::string_view piece : file_text().pieces) out += piece;
    return;
  }
  if (raw_.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    out += kIndent;
    util::append_pretty_json_text(out, raw_[i], 2);
    out += i + 1 < raw_.size() ? kSeparator : "\n";
  }
  out += "  ]";
}

void History::append_normalized_json_text(std::string& out, const util::Clock& clock) const {
  if (normalized_) {
    append_json_text(out);
  } else {
    // Normalises a temporary history, so this one keeps its items as given.
    normalized(raw_, clock).append_json_text(out);
  }
}

std::string History::json_text() const {
  std::string out;
  // The brackets add 6 bytes and the dropped separator takes away 2, so 8 spare bytes are enough
  // to avoid growing the string.
  if (normalized_ && body_) out.reserve(body_->size() + 8);
  append_json_text(out);
  return out;
}

// `items` must already be cleaned and sorted: ids and timestamps are read without checks, and the
// list order becomes the order `add` searches by.
void History::keep_texts(const std::vector<Json>& items) {
  raw_.clear();
  raw_.shrink_to_fit();
  entries_.clear();
  entries_.reserve(items.size());
  // A fresh string instead of the old one emptied, so a `FileText` that shares the old body is not
  // disturbed.
  auto body = std::make_shared<std::string>();
  for (const Json& item : items) {
    // The offset is the body's size before the item is written; the length follows once the frame
    // and text are in.
    Entry entry{id_of(item), timestamp_of(item), body->size()};
    *body += kIndent;
    util::append_pretty_json_text(*body, item, 2);
    *body += kSeparator;
    entry.length = body->size() - entry.offset;
    entries_.push_back(std::move(entry));
  }
  body->shrink_to_fit();
  body_ = std::move(body);
  normalized_ = true;
}

bool operator==(const History& a, const History& b) {
  if (a.normalized_ && b.normalized_) {
    if (a.entries_.size() != b.entries_.size()) return false;
    // Two empty histories are equal even if one has an empty body and the other none, so the
    // bodies are compared only when there are entries.
    return a.entries_.empty() || *a.body_ == *b.body_;
  }
  return a.items() == b.items();
}

void to_json(Json& out, const History& history) { out = Json(history.items()); }

}  // namespace talvero::store
