/*
 * Runs the Canary engine on small test models and synthetic audio whose words are known, and
 * checks the text, the prompt, the greedy decoding and the error texts. Token ids are turned into
 * audio, padded and given to the engine, which should return the words of those ids. The
 * CanaryEngineTest cases share one loaded engine, so a call must leave nothing behind for the
 * next; the error tests load their own copies of the model folder.
 */
#include <gtest/gtest.h>

#include "speech/canary_engine.h"
#include "speech/engine_session.h"
#include "speech_test_support.h"

namespace talvero::speech {
namespace {

using testing::canary_models;
using testing::copy_model;
using testing::model_variant;
using testing::token_audio;

// Adds silence up to 20000 samples, the length that short recordings also have when they reach an
// engine in the local transcriber tests. The max keeps longer audio from being cut, and an empty
// id list becomes pure silence.
std::vector<float> padded_audio(const std::vector<int>& ids) {
  auto samples = token_audio(ids);
  samples.resize(std::max<std::size_t>(samples.size(), 20000), 0.0f);
  return samples;
}

// The same language on both sides asks for a transcription, not a translation.
CanaryOptions options_for(const char* language) {
  return CanaryOptions{.source_language = language, .target_language = language};
}

class CanaryEngineTest : public ::testing::Test {
 protected:
  // Loads the engine once for the whole suite, since loading is the slow part.
  static void SetUpTestSuite() {
    auto loaded = CanaryEngine::load(canary_models());
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    engine_ = std::make_unique<CanaryEngine>(std::move(loaded).value());
  }
  // Releases the engine while the program is still running; left to the static pointer, it would
  // be destroyed during exit.
  static void TearDownTestSuite() { engine_.reset(); }

  // Folds the text or the error text into one string, so a test compares either outcome in the
  // same way.
  std::string transcribe(const std::vector<int>& ids, const char* language = "en") {
    auto text = engine_->transcribe(padded_audio(ids), options_for(language));
    return text.ok() ? text.value() : text.error().display();
  }

  static std::unique_ptr<CanaryEngine> engine_;
};
std::unique_ptr<CanaryEngine> CanaryEngineTest::engine_;

TEST_F(CanaryEngineTest, DecodesKnownAudio) {
  // Id 1 is "hello", 3 the comma and 2 "world".
  EXPECT_EQ(transcribe({1, 3, 2}), "hello, world");
  EXPECT_EQ(transcribe({1, 3, 2}, "de"), "hello, world");
  // Five ids but four words: 5 and 6 are pieces that join into "six".
  EXPECT_EQ(transcribe({1, 1, 2, 5, 6}), "hello hello world six");
  EXPECT_EQ(transcribe({}), "");
}

TEST_F(CanaryEngineTest, UnknownLanguageIsAPromptError) {
  // The language is put between the marks just as given and looked up whole; "fr-CA" is not
  // shortened to "fr".
  EXPECT_EQ(transcribe({1}, "fr-CA"), "config error: Prompt token not found in vocabulary: <|fr-CA|>");
  EXPECT_EQ(transcribe({1}), "hello");  // the engine is still usable
}

TEST_F(CanaryEngineTest, StopsAtTheNinthRepeat) {
  // Twenty equal ids give eight words: the ninth repeat ends the decoding and is not kept.
  EXPECT_EQ(transcribe(std::vector<int>(20, 1)), "hello hello hello hello hello hello hello hello");
}

TEST(CanaryPrompt, TokensInOrder) {
  std::unordered_map<std::string, std::int64_t> ids{
      {"<|startofcontext|>", 1}, {"<|startoftranscript|>", 2}, {"<|emo:undefined|>", 3},
      {"<|de|>", 4},           {"<|pnc|>", 5},               {"<|nopnc|>", 6},
      {"<|itn|>", 7},          {"<|noitn|>", 8},             {"<|notimestamp|>", 9},
      {"<|nodiarize|>", 10}};
  auto prompt = build_canary_prompt(ids, "de", "de", true, true);
  ASSERT_TRUE(prompt.ok());
  // Id 4 stands twice because the source and the target language are both "de". The two flags
  // choose the ids at index 5 and 6.
  EXPECT_EQ(prompt.value(), (std::vector<std::int64_t>{1, 2, 3, 4, 4, 5, 7, 9, 10}));
  prompt = build_canary_prompt(ids, "de", "de", false, false);
  ASSERT_TRUE(prompt.ok());
  // With both flags off, the two places hold the "no" tokens: 5 becomes 6, and 7 becomes 8.
  EXPECT_EQ(prompt.value()[5], 6);
  EXPECT_EQ(prompt.value()[6], 8);
  // With an empty vocabulary the error names the first token of the prompt, so the lookup stops at
  // the first one missing.
  EXPECT_EQ(build_canary_prompt({}, "en", "en", true, false).error().display(),
            "config error: Prompt token not found in vocabulary: <|startofcontext|>");
}

// A decoder that never ends stops at the token limit: 9 prompt ids plus 1015.
TEST(CanaryDecoding, StopsAtTheTokenLimit) {
  auto decoder = create_session(model_variant("decoder-loop.onnx"));
  ASSERT_TRUE(decoder.ok()) << decoder.error().display();
  std::vector<float> embeddings{1, 2, 50};
  std::vector<std::int64_t> mask{1, 1, 1};
  auto embeddings_value = make_tensor(embeddings, {1, 3, 1});
  auto mask_value = make_tensor(mask, {1, 3});
  ASSERT_TRUE(embeddings_value.ok() && mask_value.ok());
  const std::vector<std::int64_t> prompt{51, 52, 53, 54, 54, 56, 59, 60, 61};
  auto tokens = decode_canary_greedy(decoder.value(), embeddings_value.value(), mask_value.value(), prompt, 50, 1024);
  ASSERT_TRUE(tokens.ok()) << tokens.error().display();
  // The result begins with the prompt and the limit counts it too, so index 9 holds the first
  // generated id.
  EXPECT_EQ(tokens.value().size(), 1024u);
  EXPECT_EQ(tokens.value()[9], 1);  // the generated ids cycle 1, 2, 3, 4
  EXPECT_EQ(tokens.value()[10], 2);
}

TEST(CanaryEngine, ErrorTexts) {
  struct Case {
    const char* file;
    const char* variant;
    const char* expected;
  };
  // Each case replaces one file of the model with a variant. The engine still loads; the wrong
  // output name, rank or dynamic size is reported when it first transcribes.
  const Case cases[] = {
      {"nemo128.onnx", "nemo128-renamed.onnx", "inference error: Missing features_lens output"},
      {"decoder-model.int8.onnx", "decoder-mems-3d.onnx", "inference error: Expected 4D decoder_mems, got 3D"},
      {"decoder-model.int8.onnx", "decoder-mems-dynamic.onnx",
       "inference error: decoder_mems has dynamic num_layers (-1) or hidden_dim (4); expected fixed"},
  };
  for (const auto& c : cases) {
    auto engine = CanaryEngine::load(copy_model(canary_models(), {{c.file, model_variant(c.variant)}}));
    ASSERT_TRUE(engine.ok()) << engine.error().display();
    auto text = engine.value().transcribe(padded_audio({1}), options_for("en"));
    ASSERT_FALSE(text.ok()) << c.variant;
    EXPECT_EQ(text.error().display(), c.expected);
  }
}

TEST(CanaryEngine, LoadErrors) {
  // A sibling of the real model folder, so only the last part of the path is missing.
  auto missing = canary_models().parent_path() / "no-such-model";
  auto engine = CanaryEngine::load(missing);
  ASSERT_FALSE(engine.ok());
  EXPECT_EQ(engine.error().display(), "model not found: " + missing.string());

  // Works on a copy, because the other tests load the original folder.
  auto folder = copy_model(canary_models());
  testing::write_text(folder / "vocab.txt", "a 1\n42\n");
  engine = CanaryEngine::load(folder);
  ASSERT_FALSE(engine.ok());
  EXPECT_EQ(engine.error().display(), "config error: Invalid vocab line 2: missing space separator");
}

}  // namespace
}  // namespace talvero::speech
