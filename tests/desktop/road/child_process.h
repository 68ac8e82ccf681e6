#pragma once
// A program run by a desktop test in a process group of its own: what it
// writes to standard output and standard error is collected line by line on a
// reader thread, so the test can wait for a line; its standard input stays
// open until the object ends. Ending the object ends the group (SIGTERM, then
// SIGKILL after a grace time) and reaps the program.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace talvero::testing {

using Environment = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  // `arguments[0]` is looked up on PATH; `extra` is added to (or replaces in)
  // this process's environment. None when the program cannot be started.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments, const Environment& extra = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits until a line read so far satisfies `matches`; answers that line.
  std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& matches,
                                           std::chrono::milliseconds deadline) const;
  std::vector<std::string> lines() const;
  std::string output() const;  // every line, each ended by "\n"

  // The exit status once the program ended within the deadline (128 + the
  // signal when a signal ended it).
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline);
  bool running();
  // SIGTERM to the group, SIGKILL after `grace`; answers the exit status.
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(20));
  // Stops the program and answers all it wrote.
  std::string finish();

 private:
  ChildProcess(int pid, int output_fd, int input_fd);
  void read_output(int fd);
  bool reap(bool block);

  int pid_;
  int input_fd_;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::thread reader_;
};

// Runs a program to its end (within `deadline`, else it is stopped) and
// answers its exit status and output; none when it cannot be started.
struct ProgramRun {
  int status = -1;
  std::string output;
};
std::optional<ProgramRun> run_to_end(const std::vector<std::string>& arguments, std::chrono::milliseconds deadline);

}  // namespace talvero::testing
