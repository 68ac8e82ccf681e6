/*
 * Drives the application from outside, as a user and a server would. The suite makes its sound
 * files once; each test then scripts the fake backend and seeds the keychain before anything
 * starts. From there the order is fixed: write the store, start the application, start the helper
 * that takes the focus, then hold the key and play sound. Progress is seen only through effects,
 * namely requests at the backend, windows on the display and lines the two programs print, each
 * awaited with a deadline. Fatal checks leave only the function they are in, so nested steps are
 * wrapped to stop the caller as well.
 */
#include "desktop/road/road_fixture.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "managers/wav_encoding.h"
#include "platform/linux/secret_service_keychain.h"
#include "speech/speech_test_support.h"
#include "support/temp_home.h"
#include "util/file_io.h"

namespace talvero::testing {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using util::Json;

namespace {

bool env_is(const char* name, const char* expected) {
  const char* value = std::getenv(name);
  return value && std::string(value) == expected;
}

// The rate of the sound server's sink, as `pactl list short sinks` reports
// it ("... s16le 2ch 44100Hz ..."); 0 when it cannot be read.
std::uint32_t sink_rate() {
  auto listed = run_to_end({"pactl", "list", "short", "sinks"}, milliseconds(10000));
  if (!listed || listed->status != 0) return 0;
  std::smatch match;
  // Takes the first match, so the first sink listed counts: "s16le 2ch 44100Hz" gives 44100.
  if (!std::regex_search(listed->output, match, std::regex(R"((\d+)Hz)"))) return 0;
  return static_cast<std::uint32_t>(std::stoul(match[1]));
}

}  // namespace

bool RoadFixture::eventually(const std::function<bool()>& condition, milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the clock, so it runs at least once, and a slow one may end
  // past the deadline and still count.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// Serves both the backend's answers and the cached state in the store, so the two agree about the
// user.
Json road_account() {
  return Json{{"user", {{"id", "user-1"}, {"email", "ann@example.com"}, {"onboardingCompleted", true}}},
              {"profile", {{"completed_step", 10}}}};
}

fs::path RoadFixture::assets() { return temp_home() / "road-assets"; }

void RoadFixture::SetUpTestSuite() {
  // The directory must exist before espeak-ng and the stream below write into it.
  fs::create_directories(assets());
  auto spoken = run_to_end({"espeak-ng", "-w", speech_wav().string(),
                            "The quick brown fox jumps over the lazy dog. Testing one two three."},
                           milliseconds(30000));
  ASSERT_TRUE(spoken && spoken->status == 0) << (spoken ? spoken->output : "espeak-ng did not start");

  const std::uint32_t rate = sink_rate();
  ASSERT_NE(rate, 0u) << "the sound server's sink rate is unknown";
  managers::CapturedAudio code;
  // Blocks of 0.3 s: a few milliseconds the sound server drops under load
  // cannot take a whole id away.
  code.samples = speech::testing::token_audio({1, 3, 2}, rate, 0.3);
  // Must be the rate the samples were generated at, or the tones would play at another speed and
  // pitch.
  code.sample_rate = rate;
  auto bytes = managers::encode_wav_bytes(code);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // The temporary stream closes at the end of the statement, so the file is complete when a test
  // plays it.
  std::ofstream(hello_world_wav(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<std::streamsize>(bytes.value().size()));
}

void RoadFixture::SetUp() {
  for (const char* needed : {"DISPLAY", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"}) {
    ASSERT_NE(std::getenv(needed), nullptr) << needed << " is not set: run this through its ctest wrapper";
  }
  desktop = XDesktop::open();
  ASSERT_NE(desktop, nullptr) << "no X display with XTest";

  const Json account = road_account();
  // The refresh answer is the account plus a session; GET "/me" gets the account alone.
  Json refreshed = account;
  refreshed["session"] = {{"accessToken", "road-access"},
                          {"refreshToken", "road-refresh-2"},
                          {"accessTokenExpiresAt", "2099-01-01T00:00:00Z"}};
  backend.answer("POST", "/auth/refresh", FakeAnswer(200, refreshed.dump()));
  backend.answer("GET", "/me", FakeAnswer(200, account.dump()));
  backend.answer("POST", "/cloud/transcription-history", FakeAnswer(200, R"({"saved":1})"));

  // A refresh answer rotates the keychain's token: every test seeds its own.
  platform::SecretServiceKeychain keychain("Talvero");
  // start_app later expects exactly this token in the first refresh request.
  auto seeded = keychain.set("refresh-token", kSeededRefreshToken);
  ASSERT_TRUE(seeded.ok()) << seeded.error();
}

// Also runs after a SetUp that failed or skipped, so either program may be missing. finish joins
// the reader, which makes the printed output complete.
void RoadFixture::TearDown() {
  if (app) {
    app->finish();
    if (HasFailure()) std::cout << "--- application output\n" << app->output();
  }
  if (helper && HasFailure()) std::cout << "--- helper output\n" << helper->finish();
  app.reset();
  helper.reset();
}

// XDG_DATA_HOME must be set, as a path cannot be built from a null pointer.
fs::path RoadFixture::data_dir() const {
  return fs::path(std::getenv("XDG_DATA_HOME")) / "com.talverohq.desktop";
}

// Starts from the fresh store file and lays the signed-in state over it. start_for_dictation calls
// it before the application starts.
void RoadFixture::write_store(const std::function<void(Json& settings)>& change) {
  auto text = util::read_file(TALVERO_FRESH_STORE);
  ASSERT_TRUE(text.ok()) << text.error();
  Json record = Json::parse(text.value());
  record["settings"]["launchAtStartup"] = false;
  record["onboardingCompleted"] = true;
  record["hasSignedInBefore"] = true;
  Json cached = road_account();
  cached["authenticated"] = true;
  cached["offline"] = false;
  cached["needsOnboarding"] = false;
  cached["lastSyncedAt"] = "2026-01-01T00:00:00Z";
  record["cachedAuthState"] = cached;
  // Called after the default above, so a test can override launchAtStartup as well.
  change(record["settings"]);
  fs::create_directories(data_dir());
  std::ofstream(data_dir() / "config.json") << record.dump(2);
}

// Both macros return from this function only; start_app returns right after calling it.
void RoadFixture::skip_or_fail_held_socket() {
  // A second instance hands its launch to the first and ends with 0.
  const char* held = "another Talvero instance holds this user's single-instance socket";
  if (env_is("CI", "true")) FAIL() << held;
  GTEST_SKIP() << held;
}

void RoadFixture::start_app(const Environment& extra, bool until_window) {
  Environment environment = extra;
  // Added last, and merged_environment lets the last entry win, so the fake's address holds even
  // if `extra` names another.
  environment.emplace_back("API_BASE_URL", backend.base_url());
  app = ChildProcess::start({TALVERO_APP}, environment);
  ASSERT_NE(app, nullptr);

  auto refreshed = [&] { return !backend.requests_to("POST", "/auth/refresh").empty(); };
  auto signed_in = [&] {
    return refreshed() && !backend.requests_to("GET", "/me").empty() &&
           (!until_window || desktop->viewable_window("Talvero"));
  };
  // Also ends when the application does, so an early exit does not cost the whole deadline.
  bool up = eventually([&] { return signed_in() || !app->running(); }, kDeadline);
  // Asked again because the wait may have ended through the application's exit. A run that signed
  // in and then ended still passes if no window was asked for.
  if (!up || !signed_in()) {
    // An exit with 0 before any refresh request is taken as a launch handed to another instance.
    // The zero deadline only asks whether the program has ended.
    if (!refreshed() && app->wait_for_exit(milliseconds(0)) == 0) return skip_or_fail_held_socket();
    FAIL() << "no refresh, account request or main window before the deadline or the application's end";
  }

  // Signed in from the keychain: the token seeded there reached the backend.
  auto refresh = backend.requests_to("POST", "/auth/refresh");
  // The first request is the one to check: later ones may carry the rotated token. front() is
  // valid, since signing in required a request.
  EXPECT_EQ(Json::parse(refresh.front().body), (Json{{"refreshToken", kSeededRefreshToken}}));
}

void RoadFixture::start_helper(const std::string& wm_class) {
  // "PREV" is the text the helper puts on the clipboard, standing for what the user had copied.
  std::vector<std::string> arguments{TALVERO_PASTE_TARGET, "PREV"};
  if (!wm_class.empty()) arguments.push_back(wm_class);
  helper = ChildProcess::start(arguments);
  ASSERT_NE(helper, nullptr);
  ASSERT_TRUE(helper->wait_for_line([](const std::string& line) { return line == "focus"; }, kDeadline))
      << "the helper window never took the focus";
}

// The helper comes last so that it takes the focus after the main window is up; the text is pasted
// into its field.
void RoadFixture::start_for_dictation(const std::function<void(Json& settings)>& change) {
  ASSERT_NO_FATAL_FAILURE(write_store(change));
  ASSERT_NO_FATAL_FAILURE(start_app());
  ASSERT_NO_FATAL_FAILURE(start_helper());
}

void RoadFixture::hold_past_the_end() { std::this_thread::sleep_for(milliseconds(300)); }

// The sound starts only once the overlay shows a recording, so the beginning of the speech is not
// lost.
void RoadFixture::dictate_holding_right_control(const fs::path& wav) {
  ASSERT_NO_FATAL_FAILURE(hold_shortcut_until_recording());
  ASSERT_NO_FATAL_FAILURE(play(wav));
  hold_past_the_end();
  desktop->release(kRightControlKeycode);
}

bool RoadFixture::wait_for_overlay(bool viewable, milliseconds deadline) {
  return eventually([&] { return overlay_viewable() == viewable; }, deadline);
}

// Returns with the key still down, and the caller must release it. Up to 20 presses of 3 s each
// give the shortcut about a minute to be registered.
void RoadFixture::hold_shortcut_until_recording() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // An overlay left from an earlier recording would pass for the answer to this press.
    ASSERT_TRUE(wait_for_overlay(false)) << "the overlay never hid";
    desktop->press(kRightControlKeycode);
    if (wait_for_overlay(true, milliseconds(3000))) return;
    desktop->release(kRightControlKeycode);
  }
  FAIL() << "Right Control never started a recording";
}

void RoadFixture::play(const fs::path& wav) {
  // The path goes in as the shell's $0 and is expanded in quotes, so spaces in it do no harm,
  // while the player's command is split into words.
  auto played = run_to_end({"sh", "-c", std::string(kPlayer) + " \"$0\"", wav.string()}, kDeadline);
  ASSERT_TRUE(played && played->status == 0) << (played ? played->output : "paplay did not start");
}

// The helper prints the whole field after each change, and earlier lines count: this tells that
// the field held `text` at some time, not that it still does. The comparison is exact, so "text:hi
// there" does not answer for "hi".
bool RoadFixture::wait_for_field(const std::string& text, milliseconds deadline) {
  return helper->wait_for_line([&](const std::string& line) { return line == "text:" + text; }, deadline)
      .has_value();
}

bool RoadFixture::wait_for_app_line(const std::string& prefix, milliseconds deadline) {
  return app->wait_for_line([&](const std::string& line) { return line.starts_with(prefix); }, deadline)
      .has_value();
}

}  // namespace talvero::testing
