#pragma once
// Opening an installed application by a spoken or typed name: every entry of
// the application catalog is scored against the name, and the best one is
// launched.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/pipeline_context.h"
#include "platform/applications.h"
#include "util/result.h"

namespace talvero::pipeline {

inline constexpr std::string_view kNoApplicationNameText = "No application name was provided.";

// The name lower-cased, keeping only ASCII letters and digits.
std::string normalize_app_name(std::string_view text);

struct AppScore {
  int score = 0;
  std::size_t length = 0;  // the candidate's normalised length, for the tie-break
};

// Scores a candidate name against an already normalised query; none when it
// does not match at all. Scores never go below 0.
std::optional<AppScore> score_app_candidate(std::string_view normalized_query, std::string_view candidate_name);

// The index of the best candidate: the highest score, then the shorter
// normalised name, then the bytewise-first name, then the one listed last.
// None when no candidate scores.
std::optional<std::size_t> choose_application(std::string_view normalized_query,
                                              const std::vector<platform::InstalledApplication>& candidates);

// Finds the best match among the installed applications and launches it
// without waiting. Answers the matched name, or kNoApplicationNameText,
// "Could not find an installed app named \"{}\"." or "Failed to open {}: {}".
// Runs on any thread; it scans the catalog afresh on every call.
util::Result<std::string> open_application_by_name(const PipelineContext& context, std::string_view app_name);

}  // namespace talvero::pipeline
