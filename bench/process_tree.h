#pragma once
// A process and every descendant (for the application, its web processes),
// read from /proc.

#include <sys/types.h>

#include <chrono>
#include <map>

namespace talvero::bench {

// Clock ticks of user and system time of `root` and every descendant.
long long tree_ticks(pid_t root);

// CPU of the tree as a share of one core over `window`.
double tree_cpu_share(pid_t root, std::chrono::milliseconds window);

// Context switches (voluntary and not) of each thread of the tree so far, by
// thread id: each is a wake-up of a thread.
std::map<pid_t, long long> tree_context_switches(pid_t root);

// The tree's CPU share and its context switches per second over `window`.
struct IdleFigures {
  double cpu_share = 0;
  double wakeups_per_second = 0;
};
IdleFigures tree_idle_figures(pid_t root, std::chrono::milliseconds window);

// Waits until a second passes with the tree under 5 % of a core (at most
// `limit`): start-up has settled.
void wait_until_idle(pid_t root, std::chrono::seconds limit);

// Proportional set size of the tree in bytes (smaps_rollup), so memory shared
// between the processes is counted once.
long long tree_pss_bytes(pid_t root);

}  // namespace talvero::bench
