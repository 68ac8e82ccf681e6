/*
 * Launches a child process with an empty standard input and collects its two output streams
 * through pipes. The order of steps keeps it from hanging: the parent drops its write ends after
 * the spawn, drains both pipes to end of file, and only then waits for the exit status.
 */
#include "speech/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "util/file_io.h"
#include "util/launch_environment.h"
#include "util/unique_fd.h"

namespace talvero::speech {

namespace {

using util::UniqueFd;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

util::Result<Pipe> make_pipe() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of the started program; the dup2 copies made for its
  // standard streams do not inherit the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return util::fail(util::os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Owns the file-action list so that each return after its creation destroys it; copying is off
// because two owners would destroy one list.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Reads both pipes to their end together, so that neither can fill up and
// stall the program.
void drain(UniqueFd& out, UniqueFd& err, ProgramOutput& output) {
  std::array<char, 65536> buffer;
  std::array<pollfd, 2> fds{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output.standard_output, &output.standard_error};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up included: bytes may still be waiting in the pipe, and
      // read returns 0 once they are gone.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // poll skips negative descriptors, so a finished pipe keeps its slot and `i` still matches
        // its sink.
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
}

}  // namespace

util::Result<ProgramOutput> run_program(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return util::fail(util::os_error_text(EINVAL));
  auto out = make_pipe();
  if (!out.ok()) return util::fail(out.error());
  auto err = make_pipe();
  if (!err.ok()) return util::fail(err.error());

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.value().write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.value().write.get(), STDERR_FILENO);

  std::vector<char*> argv;
  // The pointers borrow the strings in `arguments`; the cast only satisfies the C signature.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Kept in a named local because `envp` points into its strings until the spawn returns.
  const auto environment = util::launch_environment();
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), envp.data());
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) return util::fail(util::os_error_text(spawned));
  // While the parent holds a write end, its pipe never reaches end of file and drain would wait
  // forever.
  out.value().write.reset();
  err.value().write.reset();

  ProgramOutput output;
  drain(out.value().read, err.value().read, output);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return util::fail(util::os_error_text(errno));
  }
  // Exit code 3 is reported as 3, a kill by signal 9 as 137.
  output.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return output;
}

}  // namespace talvero::speech
