// Hosts the loopback fake backend for the sign-in desktop test and starts the
// built application against it (API_BASE_URL), so the test script only has to
// type. Every request is written to REQUEST_LOG as one JSON line
// {"method","path","body"} as it arrives, and the application's process id to
// PID_FILE. When the application has ended, the keychain entry of the refresh
// token is compared with the one the backend handed out: exit 0 when it holds
// it, 3 when not, 2 when the application could not be started.
//
// Usage: sign_in_backend_host REQUEST_LOG PID_FILE TALVERO

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/secret_service_keychain.h"
#include "support/fake_backend/fake_backend.h"
#include "util/json.h"

extern char** environ;

namespace {

using talvero::testing::FakeAnswer;
using talvero::testing::FakeBackend;

constexpr const char* kRefreshToken = "refresh-token-from-the-fake-backend";

// An account whose onboarding is done, so that signing in opens the main view.
std::string account_answer(bool with_session) {
  talvero::util::Json answer = {
      {"user", {{"id", "user-1"}, {"email", "ann@example.com"}, {"onboardingCompleted", true}}},
      {"profile", {{"completed_step", 9}, {"full_name", "Ann"}}}};
  if (with_session) {
    answer["session"] = {{"accessToken", "access-token-from-the-fake-backend"},
                         {"refreshToken", kRefreshToken},
                         {"accessTokenExpiresAt", "2099-01-01T00:00:00Z"}};
  }
  return answer.dump();
}

void write_new_requests(const FakeBackend& backend, std::size_t& written, std::ofstream& log) {
  auto requests = backend.requests();
  for (; written < requests.size(); ++written) {
    const auto& request = requests[written];
    log << talvero::util::Json{{"method", request.method}, {"path", request.path}, {"body", request.body}}.dump()
        << '\n';
  }
  log.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s REQUEST_LOG PID_FILE TALVERO\n", argv[0]);
    return 2;
  }
  FakeBackend backend;
  backend.answer("POST", "/auth/login", FakeAnswer(200, account_answer(true)));
  backend.answer("GET", "/me", FakeAnswer(200, account_answer(false)));
  setenv("API_BASE_URL", backend.base_url().c_str(), 1);

  char* app_argv[] = {argv[3], nullptr};
  pid_t app = 0;
  if (posix_spawn(&app, argv[3], nullptr, nullptr, app_argv, environ) != 0) {
    std::perror("posix_spawn");
    return 2;
  }
  std::ofstream(argv[2]) << app << '\n';

  std::ofstream log(argv[1]);
  std::size_t written = 0;
  int status = 0;
  while (waitpid(app, &status, WNOHANG) == 0) {
    write_new_requests(backend, written, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  write_new_requests(backend, written, log);

  // The token itself is never printed, only whether the keychain holds it.
  talvero::platform::SecretServiceKeychain keychain("Talvero");
  auto stored = keychain.get("refresh-token");
  if (!stored) {
    std::fprintf(stderr, "keychain: %s\n", stored.error().c_str());
    return 3;
  }
  bool same = stored.value() == kRefreshToken;
  std::fprintf(stderr, "keychain: %s\n", same ? "holds the refresh token" : "holds another value");
  return same ? 0 : 3;
}
