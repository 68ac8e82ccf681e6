#pragma once
// Merging the entries of a history backup answer into the local history.

#include <cstddef>
#include <vector>

#include "util/json.h"

namespace talvero::pipeline {

// Appends the backups whose key (`clientId` when present, else `id`; a
// non-empty string) no local entry has, as history entries dated by their
// `recordedAt` or else `now_ms`, their texts cut to the bounds of
// history_bounds.h. Answers how many were taken; the caller
// normalises the list afterwards.
std::size_t merge_history_backups(std::vector<util::Json>& history, const util::Json& backups, double now_ms);

}  // namespace talvero::pipeline
