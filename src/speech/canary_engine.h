#pragma once
// The Canary engine: an encoder-decoder model steered by a prompt of special
// tokens, decoded greedily one token per decoder run with the decoder's hidden
// states fed back as its memory.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "speech/canary_vocabulary.h"
#include "speech/engine_error.h"
#include "speech/engine_models.h"
#include "speech/ort_session.h"

namespace talvero::speech {

// The whole token list (prompt included) never grows past this in a job.
inline constexpr std::size_t kCanaryTokenLimit = 1024;
// The same generated token at most this many times in a row.
inline constexpr int kCanaryMaxRepeats = 8;

struct CanaryOptions {
  std::string source_language;
  std::string target_language;
  bool punctuation = true;
  std::size_t token_limit = kCanaryTokenLimit;
};

class CanaryEngine {
 public:
  // A missing folder is ModelNotFound; then "nemo128.onnx",
  // "encoder-model[.int8].onnx", "decoder-model[.int8].onnx" and "vocab.txt".
  static EngineResult<CanaryEngine> load(const std::filesystem::path& folder);

  // 16 kHz mono samples in, transcript out.
  EngineResult<std::string> transcribe(std::span<const float> samples, const CanaryOptions& options) const;

  const CanaryVocabulary& vocabulary() const { return vocabulary_; }

  const EngineModels& models() const { return models_; }

 private:
  CanaryEngine(EngineModels models, CanaryVocabulary vocabulary)
      : models_(std::move(models)), vocabulary_(std::move(vocabulary)) {}

  EngineModels models_;
  CanaryVocabulary vocabulary_;
};

// The nine prompt ids: start of context, start of transcript, undefined
// emotion, source and target language, punctuation, inverse normalisation,
// no timestamps, no diarisation. The first token missing from the vocabulary
// is a Config error.
EngineResult<std::vector<std::int64_t>> build_canary_prompt(
    const std::unordered_map<std::string, std::int64_t>& token_ids, std::string_view source_language,
    std::string_view target_language, bool punctuation, bool inverse_normalisation);

// Greedy decoding: the prompt followed by the generated ids, at most `limit`
// ids in all. Stops at the end-of-text id (not appended) or at the ninth
// repeat of the same generated token.
EngineResult<std::vector<std::int64_t>> decode_canary_greedy(const ort::Session& decoder,
                                                             const ort::Value& encoder_embeddings,
                                                             const ort::Value& encoder_mask,
                                                             std::span<const std::int64_t> prompt,
                                                             std::int64_t end_of_text_id, std::size_t limit);

}  // namespace talvero::speech
