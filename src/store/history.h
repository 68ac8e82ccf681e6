#pragma once
// The local history list and its cleaning rule.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "util/clock.h"
#include "util/json.h"

namespace talvero::store {

using util::Json;

// Keeps objects with a non-blank string `id` and `text`, rebuilds each with
// only the known keys (timestamp and duration as floats; the clock's wall
// time in Unix milliseconds for a missing timestamp), keeps the last entry of
// each trimmed id, and orders the list by timestamp with ties in id byte order.
std::vector<Json> normalize_history(const std::vector<Json>& items, const util::Clock& clock);
// The same, moving the texts out of `items` instead of copying them.
std::vector<Json> normalize_history(std::vector<Json>&& items, const util::Clock& clock);

// The stored history. It knows whether its items are in the form that
// `normalize_history` gives: its own changes keep that form (or bring the
// list into it), while items given as they are (read from a file, set by a
// test) are taken as not normalised. So `normalized_items` can hand out the
// list as it is held, without cleaning and sorting it again, and can never
// hand out a stale form: nothing outside this class can change the items.
//
// Items never change once held, so in normal form each one's JSON text, as
// the store file writes it, is made once when the item comes in and kept
// beside it: saves and the pages' copies of a long history are then copies of
// bytes instead of a fresh escaping of every text. Items given as they are
// get no kept texts: they are normalised (and their texts made) at load.
class History {
 public:
  History() = default;
  // Items as read or given, not known to be normalised.
  History(std::vector<Json> items);  // NOLINT(google-explicit-constructor): a list is a history
  History(std::initializer_list<Json> items);

  // `normalize_history` of `items`.
  static History normalized(std::vector<Json> items, const util::Clock& clock);

  const std::vector<Json>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Json& operator[](std::size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // `normalize_history` of the items, without copying when they are in that form already.
  std::vector<Json> normalized_items(const util::Clock& clock) const;
  void normalize(const util::Clock& clock);

  // `normalize_history` of the items with `item` appended. On a normalised
  // list only the new item is cleaned and put in its place.
  void add(const Json& item, const util::Clock& clock);

  // The list as the store file writes it at the history's place: "[]", or
  // "[\n" + one item a line at level 2 + "\n  ]". A page reads it as the same
  // JSON array.
  void append_json_text(std::string& out) const;
  std::string json_text() const;
  // The same for `normalized_items`.
  void append_normalized_json_text(std::string& out, const util::Clock& clock) const;

  // Removes the entries with this `id` (exact, as stored); answers how many.
  // Removing entries keeps the list's form.
  std::size_t remove_id(const std::string& id);
  void clear();

  friend bool operator==(const History& a, const History& b) { return a.items_ == b.items_; }
  friend bool operator==(const History& a, const std::vector<Json>& b) { return a.items_ == b; }

 private:
  void keep_texts();
  template <class Predicate>
  std::size_t erase_items_if(Predicate predicate);

  std::vector<Json> items_;
  std::vector<std::string> texts_;  // in normal form texts_[i] is items_[i] written at level 2; else empty
  bool normalized_ = true;  // an empty list is in normal form
};

// A history as a JSON array.
void to_json(Json& out, const History& history);

}  // namespace talvero::store
