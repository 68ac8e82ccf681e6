#pragma once
// The three models both engines run, feature extractor, encoder and decoder
// (for Parakeet the decoder and joint network in one), what the benchmarks
// read of the time spent in them, and the encoder run they share.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "speech/engine_error.h"
#include "speech/engine_session.h"
#include "speech/ort_session.h"

namespace talvero::speech {

struct EngineModels {
  ort::Session preprocessor;
  ort::Session encoder;
  ort::Session decoder;

  // Time spent inside the runtime's Run calls of the three models so far.
  std::chrono::nanoseconds run_time() const {
    return preprocessor.run_time() + encoder.run_time() + decoder.run_time();
  }
  // The decoder's runs (one per decoding step) so far, and their time.
  std::uint64_t decoder_steps() const { return decoder.run_count(); }
  std::chrono::nanoseconds decoder_run_time() const { return decoder.run_time(); }
};

// One encoder output: its name, and the Inference error text when it is missing.
struct EncoderOutput {
  std::string_view name;
  std::string missing_text;
};

// Encoder run: "audio_signal" and "length" from the feature extractor -> the
// two named outputs, in the order asked for.
EngineResult<std::pair<ort::Value, ort::Value>> run_encoder(const ort::Session& encoder, const Features& features,
                                                            EncoderOutput first, EncoderOutput second);

}  // namespace talvero::speech
