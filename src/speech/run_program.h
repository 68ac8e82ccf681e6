#pragma once
// Runs a program found on the search path with an argument list (never
// through a shell), waits for it and captures what it printed.

#include <string>
#include <vector>

#include "util/result.h"

namespace talvero::speech {

struct ProgramOutput {
  int exit_status = 0;  // the exit code; 128 + the signal when it was killed
  std::string standard_output;
  std::string standard_error;
};

// Fails with the system's text when the program cannot be started.
util::Result<ProgramOutput> run_program(const std::vector<std::string>& arguments);

}  // namespace talvero::speech
