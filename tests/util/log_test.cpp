#include "util/log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace talvero::util {
namespace {

TEST(EscapeNewlines, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"no break", "no break"},
      {"a\nb", "a\\nb"},
      {"\n\n", "\\n\\n"},
      {"cr\r\nlf", "cr\r\\nlf"},  // a carriage return stays
      {"tab\there", "tab\there"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_newlines(c.in), c.out);
}

TEST(LogLine, WritesOneLineToStandardError) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved_stderr = dup(STDERR_FILENO);
  ASSERT_GE(saved_stderr, 0);
  ASSERT_GE(dup2(pipe_fds[1], STDERR_FILENO), 0);

  errno = ENOENT;
  log_line("[tag] hello");
  const int errno_after = errno;

  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(pipe_fds[1]);
  std::string got;
  char buffer[256];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(count));
  close(pipe_fds[0]);

  EXPECT_EQ(got, "[tag] hello\n");
  EXPECT_EQ(errno_after, ENOENT);
}

}  // namespace
}  // namespace talvero::util
