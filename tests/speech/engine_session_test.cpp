/*
 * Checks how a model file is chosen in a folder, how a session reports a file that is missing or
 * damaged, and how engine errors are worded. The file tests build temporary folders of their own,
 * so they need no real model.
 */
#include <gtest/gtest.h>

#include "speech/engine_error.h"
#include "speech/engine_session.h"
#include "speech_test_support.h"
#include "support/temp_home.h"

namespace talvero::speech {
namespace {

namespace fs = std::filesystem;

TEST(ResolveModelFile, PrefersTheQuantizedFile) {
  struct Case {
    std::vector<const char*> files;
    const char* expected;
  };
  // With neither file there, the plain name is still returned and no error is raised; opening it
  // later gives a message that names the file.
  const Case cases[] = {
      {{"encoder-model.int8.onnx", "encoder-model.onnx"}, "encoder-model.int8.onnx"},
      {{"encoder-model.onnx"}, "encoder-model.onnx"},
      {{}, "encoder-model.onnx"},
  };
  for (const auto& c : cases) {
    // A folder for each case, because a file left over from an earlier one would change the
    // choice. Empty files are enough, as only their presence counts.
    fs::path folder = talvero::testing::make_temp_dir("resolve");
    for (const char* file : c.files) testing::write_text(folder / file, "");
    EXPECT_EQ(resolve_model_file(folder, "encoder-model"), folder / c.expected);
  }
}

TEST(CreateSession, MissingFileIsNamedBeforeTheRuntimeIsAsked) {
  fs::path folder = talvero::testing::make_temp_dir("empty-model");
  auto session = create_session(resolve_model_file(folder, "encoder-model"));
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error().display(),
            "inference error: File at `" + (folder / "encoder-model.onnx").string() + "` does not exist");
}

TEST(CreateSession, DamagedModelGivesTheLibraryMessage) {
  fs::path file = talvero::testing::make_temp_dir("damaged") / "encoder-model.onnx";
  testing::write_text(file, "not a model");
  auto session = create_session(file);
  ASSERT_FALSE(session.ok());
  // The wording belongs to the runtime library, so only the kind is fixed and the detail just has
  // to be there.
  EXPECT_EQ(session.error().kind(), EngineError::Kind::Inference);
  EXPECT_FALSE(session.error().detail().empty());
}

// An io error shows its message bare, while the other kinds put a prefix in front.
TEST(EngineError, DisplayTexts) {
  EXPECT_EQ(EngineError::model_not_found("/m/canary-1b-v2").display(), "model not found: /m/canary-1b-v2");
  EXPECT_EQ(EngineError::inference("Missing output: outputs").display(), "inference error: Missing output: outputs");
  EXPECT_EQ(EngineError::config("x").display(), "config error: x");
  EXPECT_EQ(EngineError::io("No such file or directory (os error 2)").display(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace talvero::speech
