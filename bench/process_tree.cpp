/*
 * Measures a process and its descendants from /proc. Every figure starts from a fresh list of the
 * tree's members, built by following parent ids through one pass over /proc. Rates come from
 * counters read on both sides of a sleep, so those calls block for the whole window, while the
 * memory figure is a single reading. No state is kept between calls.
 */
#include "process_tree.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace talvero::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct ProcStat {
  pid_t pid = 0;
  pid_t parent = 0;
  long long ticks = 0;
};

std::vector<ProcStat> all_processes() {
  std::vector<ProcStat> processes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process can exit between the listing and this read; its line then can't be read and it is
    // skipped.
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // Fields after the command name, which may hold spaces, end with ')'.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 13) continue;
    // Counting from the state field as 0, the parent id is 1, user time 11 and system time 12.
    processes.push_back({std::stoi(name), std::stoi(fields[1]), std::stoll(fields[11]) + std::stoll(fields[12])});
  }
  return processes;
}

std::vector<ProcStat> tree(pid_t root) {
  const auto processes = all_processes();
  std::vector<ProcStat> members;
  for (const auto& process : processes) {
    if (process.pid == root) members.push_back(process);
  }
  // Members found here are appended and visited in their turn, which reaches grandchildren and
  // deeper. The index stays valid when push_back reallocates, where an iterator would not. If root
  // is not running, the result is empty.
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (const auto& process : processes) {
      if (process.parent == members[i].pid) members.push_back(process);
    }
  }
  return members;
}

}  // namespace

long long tree_ticks(pid_t root) {
  long long total = 0;
  for (const auto& process : tree(root)) total += process.ticks;
  return total;
}

double tree_cpu_share(pid_t root, std::chrono::milliseconds window) {
  const long long before = tree_ticks(root);
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const long long after = tree_ticks(root);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Divides by the measured time because a sleep may overrun. At 100 ticks per second, 5 ticks in
  // 1 s give 0.05; two busy cores give about 2.
  return static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

std::map<pid_t, long long> tree_context_switches(pid_t root) {
  std::map<pid_t, long long> switches;
  for (const auto& process : tree(root)) {
    const fs::path tasks = "/proc/" + std::to_string(process.pid) + "/task";
    std::error_code error;
    // With the error code, a process that has exited gives an empty range instead of an exception.
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "status");
      long long count = 0;
      for (std::string line; std::getline(in, line);) {
        if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
          count += std::stoll(line.substr(line.find(':') + 1));
        }
      }
      switches[std::stoi(task.path().filename().string())] = count;
    }
  }
  return switches;
}

IdleFigures tree_idle_figures(pid_t root, std::chrono::milliseconds window) {
  const auto switches_before = tree_context_switches(root);
  const long long ticks_before = tree_ticks(root);
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const long long ticks_after = tree_ticks(root);
  const auto switches_after = tree_context_switches(root);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Threads that started in the window count whole; those that ended in it
  // are lost.
  long long switches = 0;
  for (const auto& [thread, count] : switches_after) {
    const auto before = switches_before.find(thread);
    switches += count - (before == switches_before.end() ? 0 : before->second);
  }
  return {static_cast<double>(ticks_after - ticks_before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds,
          static_cast<double>(switches) / seconds};
}

void wait_until_idle(pid_t root, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  // Each check sleeps for its own second, so the body is empty. The limit is tested only between
  // checks and can be overrun by about one; the caller isn't told which condition ended the wait.
  while (Clock::now() < deadline && tree_cpu_share(root, std::chrono::seconds(1)) >= 0.05) {
  }
}

long long tree_pss_bytes(pid_t root) {
  long long total = 0;
  for (const auto& process : tree(root)) {
    std::ifstream in("/proc/" + std::to_string(process.pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
      // The colon keeps out longer names such as Pss_Anon.
      if (!line.starts_with("Pss:")) continue;
      total += std::stoll(line.substr(4)) * 1024;  // in kB
      break;
    }
  }
  return total;
}

}  // namespace talvero::bench
