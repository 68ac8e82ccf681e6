#pragma once
// The Parakeet engine: a token-and-duration transducer run as three models
// (feature extractor, encoder, decoder+joint), decoded greedily frame by frame.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "speech/engine_error.h"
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

  // Time spent inside the runtime's Run calls of the three models so far.
  std::chrono::nanoseconds run_time() const {
    return encoder_.run_time() + decoder_joint_.run_time() + preprocessor_.run_time();
  }
  // The decoder's runs (one per decoding step) so far, and their time.
  std::uint64_t decoder_steps() const { return decoder_joint_.run_count(); }
  std::chrono::nanoseconds decoder_run_time() const { return decoder_joint_.run_time(); }

 private:
  ParakeetEngine(ort::Session encoder, ort::Session decoder_joint, ort::Session preprocessor,
                 ParakeetVocabulary vocabulary)
      : encoder_(std::move(encoder)),
        decoder_joint_(std::move(decoder_joint)),
        preprocessor_(std::move(preprocessor)),
        vocabulary_(std::move(vocabulary)) {}

  ort::Session encoder_;
  ort::Session decoder_joint_;
  ort::Session preprocessor_;
  ParakeetVocabulary vocabulary_;
};

}  // namespace talvero::speech
