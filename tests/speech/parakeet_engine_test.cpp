/*
 * Checks the texts that ParakeetEngine produces, both for audio made from known token ids and for
 * model folders with a file exchanged or missing. The folders come from copy_model, so the shared
 * model stays as it is. Most cases go through transcribe_with, which turns a failed load, a failed
 * transcription and a result into one string to compare.
 */
#include <gtest/gtest.h>

#include "speech/parakeet_engine.h"
#include "speech_test_support.h"

namespace talvero::speech {
namespace {

using testing::copy_model;
using testing::model_variant;
using testing::parakeet_models;
using testing::token_audio;

// The "load failed: " prefix separates the two kinds of failure. The texts expected in ErrorTexts
// lack it, which proves that those folders load and fail only when transcribing.
std::string transcribe_with(const std::filesystem::path& folder, const std::vector<float>& samples) {
  auto engine = ParakeetEngine::load(folder);
  if (!engine.ok()) return "load failed: " + engine.error().display();
  auto text = engine.value().transcribe(samples);
  return text.ok() ? text.value() : text.error().display();
}

// Blank is id 0 (not the last id), the joint appends five duration scores
// larger than any token score, and the gap at id 5 is an empty token.
TEST(ParakeetEngine, DecodesKnownAudio) {
  auto engine = ParakeetEngine::load(parakeet_models());
  ASSERT_TRUE(engine.ok()) << engine.error().display();
  EXPECT_EQ(engine.value().vocabulary().blank_id, 0u);

  struct Case {
    std::vector<int> ids;
    const char* text;
  };
  // Ids 1, 3, 2 give "hello", "," and " world". The second case repeats id 1 and must keep both
  // words, and its id 5 adds nothing to the text.
  const Case cases[] = {
      {{1, 3, 2}, "hello, world"},
      {{1, 1, 2, 5, 6}, "hello hello world six"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto samples = token_audio(c.ids);
    // Adds silence up to 20,000 samples and never shortens the audio. The case without ids becomes
    // pure silence and must give an empty text.
    samples.resize(std::max<std::size_t>(samples.size(), 20000), 0.0f);
    auto text = engine.value().transcribe(samples);
    ASSERT_TRUE(text.ok()) << text.error().display();
    EXPECT_EQ(text.value(), c.text);
  }
}

TEST(ParakeetEngine, TakesAtMostTenTokensPerFrame) {
  auto folder = copy_model(parakeet_models(), {{"decoder_joint-model.int8.onnx", model_variant("joint-always.onnx")}});
  // 20,000 samples plus the 4,000 leading ones make 30 frames.
  std::string text = transcribe_with(folder, std::vector<float>(20000, 0.0f));
  std::size_t words = 0;
  // Moves on by 5, the length of "hello", after each find. 30 frames with ten tokens each give the
  // 300 words; without the cap this joint model would not leave a frame.
  for (std::size_t pos = 0; (pos = text.find("hello", pos)) != std::string::npos; pos += 5) ++words;
  EXPECT_EQ(words, 300u);
}

TEST(ParakeetEngine, ErrorTexts) {
  struct Case {
    const char* file;
    const char* variant;
    std::string expected;
  };
  const Case cases[] = {
      {"nemo128.onnx", "nemo128-renamed.onnx", "inference error: Missing output: features_lens"},
      {"decoder_joint-model.int8.onnx", "joint-dynamic-state.onnx",
       "inference error: input_states_1 has dynamic dimensions (-1, 3); expected fixed"},
      {"encoder-model.int8.onnx", "encoder-long-lengths.onnx",
       "inference error: Encoded length 35 exceeds the 30 frames of the encoder output"},
  };
  for (const auto& c : cases) {
    auto folder = copy_model(parakeet_models(), {{c.file, model_variant(c.variant)}});
    EXPECT_EQ(transcribe_with(folder, std::vector<float>(20000, 0.0f)), c.expected) << c.variant;
  }
}

TEST(ParakeetEngine, LoadStopsAtTheFirstMissingFile) {
  auto folder = copy_model(parakeet_models());
  std::filesystem::remove(folder / "decoder_joint-model.int8.onnx");
  auto engine = ParakeetEngine::load(folder);
  ASSERT_FALSE(engine.ok());
  // The int8 file was removed, yet the error names the one without "int8", so the plain name is
  // also tried before loading gives up.
  EXPECT_EQ(engine.error().display(),
            "inference error: File at `" + (folder / "decoder_joint-model.onnx").string() + "` does not exist");

  folder = copy_model(parakeet_models());
  // All the model files are in place here, so the load gets as far as the vocabulary, which has a
  // word but no blank entry.
  testing::write_text(folder / "vocab.txt", "\u2581hello 1\n");
  engine = ParakeetEngine::load(folder);
  ASSERT_FALSE(engine.ok());
  EXPECT_EQ(engine.error().display(), "Missing <blk> token in vocabulary");
}

}  // namespace
}  // namespace talvero::speech
