#include "util/log.h"
#include "util/url_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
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

// What log_line writes to standard error for `message`.
std::string logged(std::string_view message) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const int saved_stderr = dup(STDERR_FILENO);
  EXPECT_GE(saved_stderr, 0);
  EXPECT_GE(dup2(pipe_fds[1], STDERR_FILENO), 0);
  log_line(message);
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(pipe_fds[1]);
  std::string got;
  char buffer[256];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(count));
  close(pipe_fds[0]);
  return got;
}

TEST(LogLine, WritesOneLineToStandardErrorAndKeepsErrno) {
  errno = ENOENT;
  EXPECT_EQ(logged("[tag] hello"), "[tag] hello\n");
  EXPECT_EQ(errno, ENOENT);
}

// A transcript of megabytes must not become a log line of megabytes.
TEST(LogLine, CutsALongMessage) {
  const std::string message = "[transcription-summary] Final text: " + std::string(10'000'000, 'x');
  const std::string line = logged(message);
  EXPECT_LE(line.size(), 1001u);
  EXPECT_TRUE(line.starts_with(message.substr(0, 900)));
  EXPECT_TRUE(line.ends_with("x\xE2\x80\xA6\n"));
}

TEST(UrlUserInfo, IsTakenOutOfEveryAddressInAText) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"error sending request for url (http://ann:pw@host:8080/auth/login)",
       "error sending request for url (http://host:8080/auth/login)"},
      {"https://ann@host", "https://host"},
      {"http://a:p@w@host/x?next=http://b:q@other#f", "http://host/x?next=http://other#f"},  // the last "@" ends it
      {"from http://u:p@one to http://two/path, then https://v:s@three", "from http://one to http://two/path, then https://three"},
      {"a mail address ann@example.com and http://host/@path", "a mail address ann@example.com and http://host/@path"},
      {"http://host?q=a@b", "http://host?q=a@b"},
      {"no address at all", "no address at all"},
      {"ends with ://", "ends with ://"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(without_url_user_info(c.in), c.out) << c.in;
}

// A password may hold any character the URL standard leaves in user
// information; none of them may end the search for the "@" early.
TEST(UrlUserInfo, IsTakenOutWhateverThePasswordHolds) {
  const std::string passwords[] = {"se(cr)etPw", "it's", "a\"b", "<pw>", "[x]{y}", "p@ss@", "a:b:c",
                                   ";,!$&*+=~", "%2F%3F%23", ")", "(", "\"'", "\xC3\xA9t\xC3\xA9"};
  for (const std::string& password : passwords) {
    const std::string address = "http://ann:" + password + "@127.0.0.1:9";
    EXPECT_EQ(without_url_user_info("error sending request for url (" + address + ")"),
              "error sending request for url (http://127.0.0.1:9)")
        << password;
    EXPECT_EQ(without_url_user_info("error sending request for url (" + address + "/auth/login?x=1)"),
              "error sending request for url (http://127.0.0.1:9/auth/login?x=1)")
        << password;
    EXPECT_EQ(without_url_user_info("'" + address + "' and '" + address + "#top'"),
              "'http://127.0.0.1:9' and 'http://127.0.0.1:9#top'")
        << password;
  }
}

TEST(LogLine, ShowsNoPasswordOfAnAddress) {
  EXPECT_EQ(logged("[auth] refresh failed for url (http://ann:secret@host/auth/refresh)"),
            "[auth] refresh failed for url (http://host/auth/refresh)\n");
}

}  // namespace
}  // namespace talvero::util
