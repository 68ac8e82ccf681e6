#pragma once
// A process and every descendant (for the application, its web processes),
// read from /proc.

#include <sys/types.h>

#include <chrono>

namespace talvero::bench {

// Clock ticks of user and system time of `root` and every descendant.
long long tree_ticks(pid_t root);

// CPU of the tree as a share of one core over `window`.
double tree_cpu_share(pid_t root, std::chrono::milliseconds window);

// Waits until a second passes with the tree under 5 % of a core (at most
// `limit`): start-up has settled.
void wait_until_idle(pid_t root, std::chrono::seconds limit);

// Proportional set size of the tree in bytes (smaps_rollup), so memory shared
// between the processes is counted once.
long long tree_pss_bytes(pid_t root);

}  // namespace talvero::bench
