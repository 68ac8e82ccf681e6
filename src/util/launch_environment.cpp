/*
 * Sets variables for this process alone and builds the environment for launched programs without
 * those changes. Both rest on one snapshot, taken at the first call of launch_variables, which
 * therefore has to come before the first setenv.
 */
#include "util/launch_environment.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace talvero::util {

namespace {

struct ProcessOnly {
  const char* name;
  const char* value;
};

// ORT_DISABLE_TELEMETRY keeps ONNX Runtime's telemetry client from starting
// (see speech/ort_session.cpp); a program launched from here has no reason to
// run with it.
constexpr ProcessOnly kProcessOnly[] = {{"ORT_DISABLE_TELEMETRY", "1"}};

}  // namespace

const std::vector<LaunchVariable>& launch_variables() {
  // Read once, before set_process_only_variables changes anything.
  static const std::vector<LaunchVariable> at_start = [] {
    std::vector<LaunchVariable> variables;
    for (const auto& variable : kProcessOnly) {
      // The value is copied because a later setenv may invalidate the pointer; null becomes
      // nullopt, which keeps unset apart from set but empty.
      const char* value = std::getenv(variable.name);
      variables.push_back({variable.name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    return variables;
  }();
  return at_start;
}

bool set_process_only_variables() {
  (void)launch_variables();
  bool all_set = true;
  // setenv stands left of && so that it still runs after an earlier failure.
  for (const auto& variable : kProcessOnly) all_set = ::setenv(variable.name, variable.value, 1) == 0 && all_set;
  return all_set;
}

std::vector<std::string> launch_environment() {
  const auto& variables = launch_variables();
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool process_only = false;
    for (const auto& variable : variables) process_only = process_only || name == variable.name;
    if (!process_only) environment.emplace_back(text);
  }
  // The loop above dropped the current entries. A variable set to 1 here but unset at start is
  // thus left out, while one that was "0" returns as NAME=0.
  for (const auto& variable : variables) {
    if (variable.value) environment.push_back(variable.name + "=" + *variable.value);
  }
  return environment;
}

}  // namespace talvero::util
