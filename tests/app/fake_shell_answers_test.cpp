// The browser tests' fake shell answers the pages from one table in
// frontend/browser-tests/fakeAnswers.ts. These tests hold that table to the
// native commands: the same names as the command table, and, for the commands
// a fresh application answers without side effects, the same answer shapes as
// the native bodies give through the page bridge.

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_harness.h"
#include "commands/command_table.h"
#include "managers/recording_services.h"
#include "platform/fake/fake_audio_host.h"

namespace talvero::testing {
namespace {

// The commands no page sends (the overlay's diagnostics), so the fake has no answer for them.
const std::set<std::string> kNativeOnly = {"log_overlay_diagnostic", "log_overlay_level_received"};

// The object literal between "FAKE_ANSWERS = " and "} satisfies", which the
// file keeps as strict JSON (comments allowed).
util::Result<Json> read_fake_answers() {
  auto text = util::read_file(TALVERO_FAKE_ANSWERS_FILE);
  if (!text) return util::fail(text.error());
  const std::string& source = text.value();
  auto start = source.find("FAKE_ANSWERS = {");
  auto end = source.find("} satisfies");
  if (start == std::string::npos || end == std::string::npos || end < start)
    return util::fail("no FAKE_ANSWERS object in " + std::string(TALVERO_FAKE_ANSWERS_FILE));
  start = source.find('{', start);
  try {
    return Json::parse(source.substr(start, end + 1 - start), nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& error) {
    return util::fail(error.what());
  }
}

std::string kind_of(const Json& value) {
  if (value.is_number()) return "number";
  return value.type_name();
}

// Fails where `fake` departs from the shape of `native`: another JSON kind, or
// other members. Null stands for "no value" and matches anything; an `open`
// record (one pages read by key) may have fewer members in the fake.
void expect_same_shape(const Json& fake, const Json& native, const std::string& path, bool open = false) {
  if (fake.is_null() || native.is_null()) return;
  ASSERT_EQ(kind_of(fake), kind_of(native)) << path;
  if (fake.is_array() && !native.empty()) {
    for (std::size_t i = 0; i < fake.size(); ++i) expect_same_shape(fake[i], native[0], path + "/" + std::to_string(i));
  }
  if (!fake.is_object()) return;
  for (const auto& [key, value] : fake.items()) {
    if (!native.contains(key)) {
      ADD_FAILURE() << path << ": the fake has \"" << key << "\", the native answer " << native.dump();
      continue;
    }
    expect_same_shape(value, native[key], path + "/" + key);
  }
  if (open) return;
  for (const auto& [key, value] : native.items()) {
    EXPECT_TRUE(fake.contains(key)) << path << ": the fake lacks \"" << key << "\" of " << native.dump();
  }
}

TEST(FakeShellAnswers, NameEveryCommandThePagesCanSend) {
  auto fake = read_fake_answers();
  ASSERT_TRUE(fake) << fake.error();
  ASSERT_TRUE(fake.value().is_object());
  std::set<std::string> fake_names;
  for (const auto& [name, answer] : fake.value().items()) fake_names.insert(name);
  std::set<std::string> native_names;
  for (const auto& spec : commands::command_table()) {
    if (!kNativeOnly.contains(std::string(spec.name))) native_names.emplace(spec.name);
  }
  std::vector<std::string> missing, unknown;
  std::ranges::set_difference(native_names, fake_names, std::back_inserter(missing));
  std::ranges::set_difference(fake_names, native_names, std::back_inserter(unknown));
  EXPECT_EQ(missing, std::vector<std::string>{}) << "native commands the fake does not answer";
  EXPECT_EQ(unknown, std::vector<std::string>{}) << "fake answers of no native command";
}

class FakeShellAnswerShapes : public AppHarness {};

TEST_F(FakeShellAnswerShapes, MatchTheNativeAnswers) {
  auto fake = read_fake_answers();
  ASSERT_TRUE(fake) << fake.error();
  // One microphone, as the fake shell has.
  auto services = std::make_shared<managers::RecordingServices>();
  services->audio_host = std::make_shared<platform::fake::FakeAudioHost>();
  app.builder.manage(services);
  start();

  // What a fresh, signed-out application answers without a lasting effect.
  struct Read {
    std::string command;
    Json arguments = Json::object();
    bool open = false;  // a record pages read by key
  };
  const std::vector<Read> reads = {
      {"get_settings", Json::object(), true},
      {"set_shortcut_capture_active", Json{{"active", false}}},
      {"get_auth_state"}, {"onboarding_get_state"}, {"load_remember_me"}, {"get_ai_models"},
      {"get_recording_state"}, {"get_audio_level"}, {"get_available_microphones"}, {"get_selected_microphone"},
      {"get_microphone_status"}, {"check_parakeet_model"}, {"check_canary_model"}, {"cancel_parakeet_download"},
      {"cancel_canary_download"}, {"delete_parakeet_model"}, {"delete_canary_model"},
      {"get_transcription_history"}, {"get_cloud_transcription_backups"}, {"restore_transcriptions_from_cloud"},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.command);
    ASSERT_TRUE(fake.value().contains(read.command));
    expect_same_shape(fake.value()[read.command], answer(read.command, read.arguments), read.command, read.open);
  }
}

}  // namespace
}  // namespace talvero::testing
