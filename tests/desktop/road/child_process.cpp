/*
 * Spawns a program with pipes on its standard streams and follows it from two sides. A reader
 * thread cuts the output into lines under the mutex and wakes those waiting for one, while the
 * caller's thread watches for the end of the program. The exit status is stored in one place,
 * reap, on which running, wait_for_exit and stop all rest. The reader looks at that status too, to
 * know when to give up on a pipe that stays open. finish ties both sides together: it stops the
 * program, joins the reader and only then answers the output.
 */
#include "desktop/road/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

extern char** environ;

namespace talvero::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Builds the child's environment through a map, so a name appears once and `extra` wins over the
// inherited value; among repeated names in `extra` the last wins.
std::vector<std::string> merged_environment(const Environment& extra) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    // Split at the first "=": "A=b=c" becomes the name "A" with the value "b=c". Entries without
    // "=" are dropped.
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : extra) values[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : values) out.push_back(name + "=" + value);
  return out;
}

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged. The null at the end is the terminator that exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments, const Environment& extra) {
  int output[2];
  int input[2];
  // Close-on-exec keeps these descriptors out of the started programs; the copies that dup2 makes
  // on 0, 1 and 2 lose the flag and stay open.
  if (pipe2(output, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(input, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so the program's helpers end with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group with the child's own id, which is why kill(-pid_) reaches the
  // program and its helpers.
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> argument_texts = arguments;
  std::vector<std::string> environment = merged_environment(extra);
  auto argv = pointers(argument_texts);
  auto envp = pointers(environment);
  pid_t pid = -1;
  // Answers an error number instead of setting errno.
  int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends must be closed here: with a write end left open in this process, the reader
  // would never see the end of the output.
  close(output[1]);
  close(input[0]);
  if (spawned != 0) {
    close(output[0]);
    close(input[1]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, output[0], input[1]));
}

// The reader starts during construction. reader_ is declared last in the class, so the mutex, the
// condition and the line list it uses already exist.
ChildProcess::ChildProcess(int pid, int output_fd, int input_fd)
    : pid_(pid), input_fd_(input_fd), reader_([this, output_fd] { read_output(output_fd); }) {}

ChildProcess::~ChildProcess() {
  finish();
  close(input_fd_);
}

void ChildProcess::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    // Polled, so a helper of the program that keeps the pipe open cannot hold
    // the reader once the program itself is gone.
    pollfd watched{fd, POLLIN, 0};
    int ready = poll(&watched, 1, 100);
    // Nothing came for 100 ms: leave if the program was reaped, else keep waiting. Output still in
    // the pipe makes poll answer at once, so it is read before this exit is taken.
    if (ready == 0) {
      std::lock_guard lock(mutex_);
      if (status_) break;
      continue;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::lock_guard lock(mutex_);
    // "a\nb\nc" yields the lines "a" and "b"; "c" stays pending until its line break or the end of
    // the output.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  std::lock_guard lock(mutex_);
  if (!pending.empty()) lines_.push_back(pending);
  changed_.notify_all();
  close(fd);
}

std::optional<std::string> ChildProcess::wait_for_line(const std::function<bool(const std::string&)>& matches,
                                                       std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  // Each check scans from the first line, so a line that came before the call counts. `matches`
  // runs with the mutex held and must not call lines() or output() on this object.
  changed_.wait_for(lock, deadline, [&] {
    for (const auto& line : lines_) {
      if (matches(line)) {
        found = line;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<std::string> ChildProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string ChildProcess::output() const {
  std::string all;
  for (const auto& line : lines()) all += line + "\n";
  return all;
}

bool ChildProcess::reap(bool block) {
  {
    std::lock_guard lock(mutex_);
    // Once reaped, the id may belong to another process, so it is neither waited for nor signalled
    // again.
    if (status_) return true;
  }
  // Seen ended but not yet reaped, the program's id still names its group:
  // whatever it left there is ended before the id can be reused.
  siginfo_t info{};
  // With WNOHANG and a program still running, waitid succeeds but leaves si_pid at 0; comparing
  // the id tells that case apart.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0 ||
      info.si_pid != pid_) {
    return false;
  }
  kill(-pid_, SIGKILL);
  int raw = 0;
  if (waitpid(pid_, &raw, 0) != pid_) return false;
  std::lock_guard lock(mutex_);
  // An exit with 2 gives 2, an end by SIGKILL (9) gives 137.
  status_ = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
  changed_.notify_all();
  return true;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  // Reaps before looking at the clock, so a deadline of 0 still makes one check.
  while (!reap(false)) {
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex_);
  return status_;
}

bool ChildProcess::running() { return !reap(false); }

int ChildProcess::stop(std::chrono::milliseconds grace) {
  if (running()) {
    kill(-pid_, SIGTERM);
    if (!wait_for_exit(grace)) {
      kill(-pid_, SIGKILL);
      reap(true);
    }
  }
  std::lock_guard lock(mutex_);
  return *status_;
}

std::string ChildProcess::finish() {
  stop();
  // Joined after the stop, since the reader may be waiting for the stored status; the check lets
  // the destructor call finish again.
  if (reader_.joinable()) reader_.join();
  return output();
}

std::optional<ProgramRun> run_to_end(const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
  auto child = ChildProcess::start(arguments);
  if (!child) return std::nullopt;
  auto status = child->wait_for_exit(deadline);
  ProgramRun run;
  // After a missed deadline the status is the one the stop caused, such as 143 for a program ended
  // by SIGTERM.
  run.status = status ? *status : child->stop();
  run.output = child->finish();
  return run;
}

}  // namespace talvero::testing
