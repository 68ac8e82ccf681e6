#pragma once
// The local history list and its cleaning rule.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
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
// In normal form the items are held as text only: each item's JSON text, as
// the store file writes it, in one kept string, with each item's id,
// timestamp and place beside it. A long history thus costs about its file's
// size in memory, and saves and the pages' copies write bytes that are
// already there instead of a value tree. Items given as they are stay values
// until they are normalised (at load).
class History {
 public:
  // The list's text as the store file writes it, in pieces that point into
  // `owner` (nothing else changes the bytes while it is held).
  struct FileText {
    std::shared_ptr<const std::string> owner;
    std::array<std::string_view, 3> pieces;
  };

  History() = default;
  // Items as read or given, not known to be normalised.
  History(std::vector<Json> items);  // NOLINT(google-explicit-constructor): a list is a history
  History(std::initializer_list<Json> items);

  // `normalize_history` of `items`.
  static History normalized(std::vector<Json> items, const util::Clock& clock);

  // The items as values (read back from their texts in normal form).
  std::vector<Json> items() const;
  std::size_t size() const { return normalized_ ? entries_.size() : raw_.size(); }
  bool empty() const { return size() == 0; }
  Json operator[](std::size_t index) const;

  // `normalize_history` of the items, without cleaning them again when they are in that form already.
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
  // The same text without a copy of the kept bytes.
  FileText file_text() const;
  // The same for `normalized_items`.
  void append_normalized_json_text(std::string& out, const util::Clock& clock) const;

  // Removes the entries with this `id` (exact, as stored); answers how many.
  // Removing entries keeps the list's form.
  std::size_t remove_id(const std::string& id);
  void clear();

  friend bool operator==(const History& a, const History& b);
  friend bool operator==(const History& a, const std::vector<Json>& b) { return a.items() == b; }

 private:
  // One item of a normalised list: its id and timestamp (its place in the
  // order) and where its text lies in `body_`.
  struct Entry {
    std::string id;
    double timestamp = 0;
    std::size_t offset = 0;  // of "    <item text>,\n" in body_
    std::size_t length = 0;
  };

  void keep_texts(const std::vector<Json>& items);
  // The kept text, copied first when a FileText still shares it.
  std::string& own_body();
  std::string_view item_text(const Entry& entry) const;
  void insert_entry(std::size_t index, Entry entry, std::string_view segment);
  void erase_entry(std::size_t index);

  std::vector<Json> raw_;       // items as given, while not normalised
  std::vector<Entry> entries_;  // in normal form, in list order
  // In normal form: "    " + item text at level 2 + ",\n" for every item, in list order.
  std::shared_ptr<std::string> body_;
  bool normalized_ = true;  // an empty list is in normal form
};

// A history as a JSON array.
void to_json(Json& out, const History& history);

}  // namespace talvero::store
