/*
 * Finds the installed application whose name fits a requested name best and launches it. Both
 * names are reduced to lower-case ASCII letters and digits, and each candidate is then scored by
 * the first rule it meets: equal, prefix, contained in the name, containing the name, or close in
 * spelling. The best score is chosen, with fixed rules for ties, and each failure on the way comes
 * back as an error text.
 */
#include "pipeline/applications/open_application.h"

#include <algorithm>
#include <numeric>

#include "util/unicode.h"

namespace talvero::pipeline {

namespace {

// Compares plain ranges, so the result does not depend on the locale and the bytes of non-ASCII
// characters are simply refused.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Insertions, deletions and substitutions of one byte each cost 1; two rows.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  // The row for an empty `a`: reaching the first j bytes of `b` takes j insertions.
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  // The swap leaves the finished row in `previous`; for an empty `a` that is still the starting
  // row, giving the length of `b`.
  return previous[b.size()];
}

// `base - penalty`, held at 0 from below.
int floored(long long base, std::size_t penalty) {
  // Subtracts as signed numbers, since an unsigned difference would wrap to a huge value: 5000
  // less 5100 gives 0.
  return static_cast<int>(std::max(0LL, base - static_cast<long long>(penalty)));
}

std::string not_found_text(std::string_view name) {
  return "Could not find an installed app named \"" + std::string(name) + "\".";
}

}  // namespace

// Spaces, punctuation and letters outside ASCII are dropped, so "My-App 2" becomes "myapp2" and a
// name with nothing else left becomes empty.
std::string normalize_app_name(std::string_view text) {
  // Lower-cased first: a few non-ASCII capitals (the Kelvin sign) lower-case to ASCII letters.
  std::string normalized;
  for (char c : util::to_lower_full(text)) {
    if (is_ascii_alnum(c)) normalized.push_back(c);
  }
  return normalized;
}

// Expects a query that is already normalized and not empty; an empty one would count as a prefix
// of every candidate.
std::optional<AppScore> score_app_candidate(std::string_view normalized_query, std::string_view candidate_name) {
  const std::string candidate = normalize_app_name(candidate_name);
  const std::string_view query = normalized_query;
  const std::size_t length = candidate.size();
  if (candidate.empty()) return std::nullopt;
  if (candidate == query) return AppScore{10000, length};
  // Each extra character costs one point: "note" against "notebook" gives 8000 - 4 = 7996.
  if (candidate.starts_with(query)) return AppScore{floored(8000, length - query.size()), length};
  if (candidate.find(query) != std::string::npos) return AppScore{floored(7000, length - query.size()), length};
  // Candidates of one or two characters are left out here, as they would turn up inside many
  // unrelated queries.
  if (length > 2 && query.find(candidate) != std::string_view::npos) {
    return AppScore{floored(6000, query.size() - length), length};
  }
  const std::size_t distance = edit_distance(query, candidate);
  const std::size_t longest = std::max(query.size(), length);
  // Allows one edit for every three characters of the longer name: at length 6 two edits pass with
  // 4800, at length 5 only one does. Names under 4 characters get no spelling tolerance.
  if (longest < 4 || 3 * distance > longest) return std::nullopt;
  return AppScore{floored(5000, 100 * distance), length};
}

std::optional<std::size_t> choose_application(std::string_view normalized_query,
                                              const std::vector<platform::InstalledApplication>& candidates) {
  std::optional<std::size_t> best;
  AppScore best_score;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const auto scored = score_app_candidate(normalized_query, candidates[index].name);
    if (!scored) continue;
    if (best) {
      const std::string& best_name = candidates[*best].name;
      const std::string& name = candidates[index].name;
      // Equal on every rule: the later candidate wins.
      const bool worse = scored->score != best_score.score   ? scored->score < best_score.score
                         : scored->length != best_score.length ? scored->length > best_score.length
                                                               : name > best_name;
      if (worse) continue;
    }
    best = index;
    best_score = *scored;
  }
  return best;
}

util::Result<std::string> open_application_by_name(const PipelineContext& context, std::string_view app_name) {
  const std::string name = util::trim_white_space(app_name);
  if (name.empty()) return util::fail(std::string(kNoApplicationNameText));

  std::vector<platform::InstalledApplication> candidates;
  // Without an application service the list stays empty, nothing is chosen, and the launch below
  // is not reached with a null pointer.
  if (context.applications) candidates = context.applications->list();
  const std::string query = normalize_app_name(name);
  // A name made only of punctuation or non-ASCII letters ends here, before its empty query could
  // match everything.
  if (query.empty()) return util::fail(not_found_text(name));
  const auto chosen = choose_application(query, candidates);
  if (!chosen) return util::fail(not_found_text(name));

  const auto& application = candidates[*chosen];
  if (auto launched = context.applications->launch(application); !launched) {
    return util::fail("Failed to open " + application.name + ": " + launched.error());
  }
  // Answers the installed name, which may differ from the one asked for.
  return application.name;
}

}  // namespace talvero::pipeline
