// The model commands of the pages on a built headless application: they
// answer for the model folders in the application's data folder.

#include "commands/speech_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/app.h"
#include "framework/headless/headless_backend.h"
#include "speech/download_cancel.h"
#include "speech/model_descriptor.h"

namespace talvero::commands {
namespace {

namespace fs = std::filesystem;
using util::Json;

// GoogleTest makes a new fixture for each test, so every test gets its own application and command
// context. The context holds only the handle, and the commands reach the application through it.
class SpeechCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::AppBuilder builder(std::make_shared<framework::headless::HeadlessBackend>(), "test-key");
    framework::Context app_context;
    app_context.identity.identifier = "com.talverohq.desktop";
    auto built = builder.build(std::move(app_context));
    ASSERT_TRUE(built.ok()) << built.error();
    context.app = built.value().handle();
    data_dir = context.app.app_data_dir().value();
  }

  CommandContext context;
  fs::path data_dir;
};

TEST_F(SpeechCommandsTest, CheckAndDeleteAnswerForTheDataFolder) {
  // The path is spelled out here instead of being taken from the descriptor, so the test also pins
  // the folder names and the `modelPath` text the pages receive.
  const fs::path canary = data_dir / "canary-models" / "canary-1b-v2";
  EXPECT_EQ(check_canary_model(context).value(), (Json{{"downloaded", false}, {"modelPath", canary.string()}}));
  fs::create_directories(canary);
  // One byte per required file is enough for the next check to answer true, so the test needs no
  // real model.
  for (auto name : speech::CANARY_MODEL.location.required_files) std::ofstream(canary / name) << "x";
  EXPECT_EQ(check_canary_model(context).value(), (Json{{"downloaded", true}, {"modelPath", canary.string()}}));
  EXPECT_EQ(check_parakeet_model(context).value()["downloaded"], false);

  EXPECT_EQ(delete_canary_model(context).value(), (Json{{"success", true}}));
  EXPECT_FALSE(fs::exists(canary));
  // This test never creates a Parakeet folder: deleting a model that is not there still answers
  // success.
  EXPECT_EQ(delete_parakeet_model(context).value(), (Json{{"success", true}}));
}

TEST_F(SpeechCommandsTest, CancelSetsOnlyThatModelsFlag) {
  auto& parakeet = speech::download_cancel_flag(speech::PARAKEET_MODEL);
  auto& canary = speech::download_cancel_flag(speech::CANARY_MODEL);
  // The flags are references to state outside the fixture, shared with the commands. They start
  // cleared so that a value left by another test cannot decide the result, and are cleared again
  // at the end.
  parakeet.store(false);
  canary.store(false);
  EXPECT_EQ(cancel_canary_download(context).value(), Json(nullptr));
  EXPECT_TRUE(canary.load());
  EXPECT_FALSE(parakeet.load());
  EXPECT_EQ(cancel_parakeet_download(context).value(), Json(nullptr));
  EXPECT_TRUE(parakeet.load());
  parakeet.store(false);
  canary.store(false);
}

}  // namespace
}  // namespace talvero::commands
