#pragma once
// The Parakeet engine: a token-and-duration transducer run as three models
// (feature extractor, encoder, decoder+joint), decoded greedily frame by frame.

#include <filesystem>
#include <span>
#include <string>

#include "speech/engine_error.h"
#include "speech/engine_models.h"
#include "speech/ort_session.h"
#include "speech/parakeet_vocabulary.h"

namespace talvero::speech {

// Leading silence put in front of every job's audio (0.25 s at 16 kHz).
inline constexpr std::size_t kParakeetLeadingSilence = 4000;
// The most tokens taken from one encoder frame before moving on.
inline constexpr int kParakeetMaxSymbolsPerFrame = 10;

class ParakeetEngine {
 public:
  // Opens "encoder-model[.int8].onnx", "decoder_joint-model[.int8].onnx" and
  // "nemo128.onnx", in that order, then reads "vocab.txt".
  static EngineResult<ParakeetEngine> load(const std::filesystem::path& folder);

  // 16 kHz mono samples in, transcript out.
  EngineResult<std::string> transcribe(std::span<const float> samples) const;

  const ParakeetVocabulary& vocabulary() const { return vocabulary_; }

  const EngineModels& models() const { return models_; }

 private:
  ParakeetEngine(EngineModels models, ParakeetVocabulary vocabulary)
      : models_(std::move(models)), vocabulary_(std::move(vocabulary)) {}

  EngineModels models_;  // the decoder is the decoder+joint model
  ParakeetVocabulary vocabulary_;
};

}  // namespace talvero::speech
