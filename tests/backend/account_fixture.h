/*
 * Gives account tests a fresh world: GoogleTest builds a new fixture object per test, so backend,
 * cells, keychain, events and clock start anew. SetUp wires them together by pointing API_BASE_URL
 * at the fake backend, placing the store file path in a temp folder and handing the keychain,
 * event callback and clock to the services under test. A test then sets answers, calls account
 * code with the services and cells, and inspects the requests, the recorded events or the store
 * file.
 */
#pragma once
// A signed-out application state with a store file in a fresh folder, the
// fake backend (selected through API_BASE_URL), a fake keychain, a recorded
// event sink and a clock the test sets.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backend/account_services.h"
#include "backend/session_cells.h"
#include "platform/fake/fake_keychain.h"
#include "support/fake_backend/fake_backend.h"
#include "store/store_cells.h"
#include "support/temp_home.h"
#include "util/file_io.h"
#include "util/json.h"

namespace talvero::testing {

using util::Json;

class RecordedEvents {
 public:
  void add(std::string_view name, const Json& payload) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), payload);
  }
  // Returns a copy made under the lock, so a test can walk the events while another thread, such
  // as the refresh loop, keeps adding. size() goes through here and takes no lock itself, since
  // std::mutex must not be locked twice by one thread.
  std::vector<std::pair<std::string, Json>> all() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t size() const { return all().size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

// 2026-03-01T12:00:00Z
inline constexpr std::int64_t kStartMs = 1772366400000;

// A sign-in answer whose access token expires `expires_at`.
inline Json auth_answer(const std::string& access, const std::string& refresh,
                        const Json& expires_at = "2099-01-01T00:00:00Z") {
  Json session = {{"accessToken", access}, {"refreshToken", refresh}};
  // Passing null leaves the field out altogether instead of sending a JSON null.
  if (!expires_at.is_null()) session["accessTokenExpiresAt"] = expires_at;
  return Json{{"session", session},
              {"user", {{"email", "ann@example.com"}, {"onboardingCompleted", false}}},
              {"profile", {{"completed_step", 3}, {"full_name", "Ann"}}}};
}

// The cells the account code works on, shared as the application shares them.
struct AccountCells {
  std::shared_ptr<store::StoreCells> store = std::make_shared<store::StoreCells>();
  std::shared_ptr<backend::SessionCells> session = std::make_shared<backend::SessionCells>();
};

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("API_BASE_URL", backend.base_url().c_str(), 1);
    folder = make_temp_dir("account");
    state = std::make_shared<AccountCells>();
    state->store->path.set(folder / "config.json");
    services.keychain = keychain;
    // The callback owns its own reference to the recorder, so an event emitted by a thread that
    // outlives the fixture still lands in live memory.
    services.emit_event = [events = events](std::string_view name, const Json& payload) { events->add(name, payload); };
    clock->set_wall_time(util::WallTime(std::chrono::milliseconds(kStartMs)));
    services.clock = clock;
  }
  void TearDown() override { unsetenv("API_BASE_URL"); }

  void answer(const std::string& method, const std::string& path, int status, const Json& body) {
    backend.answer(method, path, FakeAnswer(status, util::to_json_text(body)));
  }
  std::string store_file_text() const {
    auto text = util::read_file(folder / "config.json");
    return text ? text.value() : std::string();
  }
  std::string url(const std::string& path) const { return backend.base_url() + path; }

  FakeBackend backend;
  std::filesystem::path folder;
  std::shared_ptr<AccountCells> state;
  std::shared_ptr<platform::FakeKeychain> keychain = std::make_shared<platform::FakeKeychain>();
  std::shared_ptr<RecordedEvents> events = std::make_shared<RecordedEvents>();
  std::shared_ptr<util::ManualClock> clock = std::make_shared<util::ManualClock>();
  backend::AccountServices services;
};

}  // namespace talvero::testing
