#pragma once
// Environment variables this process sets for its own libraries at start.
// Programs it launches (settings panels, the browser, applications opened by
// the assistant, tar) must not inherit them: they get each one as it was when
// the process started.

#include <optional>
#include <string>
#include <vector>

namespace talvero::util {

struct LaunchVariable {
  std::string name;
  std::optional<std::string> value;  // none: unset
};

// Sets the process-only variables. Call while static objects are built, before
// any other thread exists that could read the environment at the same time.
bool set_process_only_variables();

// Each process-only variable with the value it had when the process started.
const std::vector<LaunchVariable>& launch_variables();

// The environment for a launched program as "NAME=value" texts: this process's
// environment with each process-only variable as it was at start.
std::vector<std::string> launch_environment();

}  // namespace talvero::util
