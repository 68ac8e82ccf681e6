/*
 * Runs the encoder on the extracted features and hands back two outputs chosen by the caller,
 * which lets engines with different output names share it.
 */
#include "speech/engine_models.h"

namespace talvero::speech {

EngineResult<std::pair<ort::Value, ort::Value>> run_encoder(const ort::Session& encoder, const Features& features,
                                                            EncoderOutput first, EncoderOutput second) {
  auto outputs = run_session(encoder, {{"audio_signal", features.features}, {"length", features.lengths}},
                             {first.name, second.name});
  if (!outputs.ok()) return outputs.error();
  // Taking an output moves it out of the set, so each is taken once. When both are missing, the
  // first one's text is reported.
  auto first_value = take_output(outputs.value(), first.name, std::move(first.missing_text));
  if (!first_value.ok()) return first_value.error();
  auto second_value = take_output(outputs.value(), second.name, std::move(second.missing_text));
  if (!second_value.ok()) return second_value.error();
  return std::pair{std::move(first_value).value(), std::move(second_value).value()};
}

}  // namespace talvero::speech
