#include "commands/account_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "app/run.h"
#include "app/setup.h"
#include "app/state_lookup.h"
#include "commands/dispatch_command.h"
#include "framework/headless/fake_page.h"
#include "framework/headless/headless_backend.h"
#include "platform/fake/fake_keychain.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_home.h"
#include "util/file_io.h"

namespace talvero::commands {
namespace {

using framework::headless::FakePage;
using framework::headless::HeadlessBackend;
using util::Json;

// The product's start-up with the real setup hook, a fake keychain handed in
// through the run options, and the fake backend.
TEST(AccountWiring, SignInThroughThePagesKeepsTheTokenInTheKeychainOnly) {
  testing::FakeBackend server;
  setenv("API_BASE_URL", server.base_url().c_str(), 1);
  auto data_home = testing::make_temp_dir("data");
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  auto config_home = testing::make_temp_dir("config");
  setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  server.answer("POST", "/auth/login",
                testing::FakeAnswer(200, R"({"session":{"accessToken":"acc-9","refreshToken":"ref-9",)"
                                         R"("accessTokenExpiresAt":"2099-01-01T00:00:00Z"},)"
                                         R"("user":{"email":"ann@example.com"},"profile":{"completed_step":9}})"));

  auto backend = std::make_shared<HeadlessBackend>();
  auto keychain = std::make_shared<platform::FakeKeychain>();
  std::promise<framework::AppHandle> ready;
  app::RunOptions options;
  options.single_instance_socket = testing::make_temp_dir("si") / "si.sock";
  options.keychain = keychain;
  options.invoke_handler = commands::dispatch_command;
  options.setup = [&ready](framework::AppHandle app) {
    auto status = app::setup_app(app);
    ready.set_value(app);
    return status;
  };
  std::promise<int> exit_code;
  std::jthread loop([&] { exit_code.set_value(app::run(backend, std::move(options))); });
  framework::AppHandle app = ready.get_future().get();
  backend->wait_until_ready();

  // The first start turned launch at login on.
  EXPECT_TRUE(std::filesystem::exists(config_home / "autostart" / "Talvero.desktop"));

  FakePage page(backend, "main");
  auto reply = page.invoke("login", Json{{"data", {{"email", "ann@example.com"}, {"password", "pw"}}}}).get();
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["success"], true);
  EXPECT_EQ(reply.value["authState"]["authenticated"], true);
  EXPECT_EQ(keychain->peek("refresh-token"), "ref-9");
  auto store_text = util::read_file(data_home / "com.talverohq.desktop" / "config.json");
  ASSERT_TRUE(store_text.ok());
  EXPECT_EQ(store_text.value().find("ref-9"), std::string::npos);
  EXPECT_EQ(store_text.value().find("acc-9"), std::string::npos);

  // A command that takes no state reaches the backend too.
  server.answer("POST", "/auth/forgot-password", testing::FakeAnswer(200, R"({"success":true})"));
  auto reset = page.invoke("request_password_reset", Json{{"email", "ann@example.com"}}).get();
  EXPECT_EQ(reset.value, (Json{{"success", true}}));

  auto state = page.invoke("onboarding_get_state", Json::object()).get();
  EXPECT_EQ(state.value["authenticated"], true);
  EXPECT_EQ(state.value["email"], "ann@example.com");

  backend->drain();
  bool sent = false;
  for (const auto& event : page.received_events()) sent = sent || event.event == "auth-state-changed";
  EXPECT_TRUE(sent);

  app.exit(0);
  EXPECT_EQ(exit_code.get_future().get(), 0);
  unsetenv("API_BASE_URL");
}

}  // namespace
}  // namespace talvero::commands
