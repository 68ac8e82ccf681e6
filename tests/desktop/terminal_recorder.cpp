// The program in the foreground of a terminal, for the terminal paste test.
// It takes its input byte by byte (no line editing, no literal-next key, but
// Control+C still interrupts) and appends to the report file given as its
// one argument, one line each:
//   "ready <WINDOWID>"  it runs; the terminal's window id from its environment
//   "bytes:<hex>"       bytes it read
//   "interrupted"       it received SIGINT
// It also shows the word "selectme" at the top left of the terminal.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>

namespace {

int report_fd = -1;

void report(const std::string& line) {
  const std::string out = line + "\n";
  (void)!write(report_fd, out.data(), out.size());
}

void on_interrupt(int) {
  constexpr char kLine[] = "interrupted\n";
  (void)!write(report_fd, kLine, sizeof kLine - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  report_fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (report_fd < 0) return 2;

  termios mode{};
  if (tcgetattr(0, &mode) != 0) return 2;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &mode) != 0) return 2;

  struct sigaction action{};
  action.sa_handler = on_interrupt;
  sigaction(SIGINT, &action, nullptr);

  std::fputs("selectme\n", stdout);
  std::fflush(stdout);
  const char* window = std::getenv("WINDOWID");
  report(std::string("ready ") + (window ? window : "0"));

  char buffer[256];
  for (;;) {
    const ssize_t count = read(0, buffer, sizeof buffer);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    std::string hex;
    for (ssize_t i = 0; i < count; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(buffer[i]));
      hex += pair;
    }
    report("bytes:" + hex);
  }
}
