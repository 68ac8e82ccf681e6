#include "speech/parakeet_engine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "speech/argmax.h"
#include "speech/engine_session.h"
#include "speech/token_spacing.h"

namespace talvero::speech {

namespace {

namespace fs = std::filesystem;

// The decoder state shape [A, 1, B] from the declaration [A, batch, B, ...].
EngineResult<std::vector<std::int64_t>> declared_state_shape(const ort::Session& decoder_joint,
                                                             const std::string& name) {
  const ort::InputDeclaration* input = decoder_joint.find_input(name);
  if (!input) return EngineError::inference("Missing input: " + name);
  if (input->kind != ort::OnnxType::Tensor) {
    return EngineError::inference("Failed to get tensor shape for " + name);
  }
  if (input->dims.size() < 3) {
    return EngineError::inference("Expected 3D " + name + ", got " + std::to_string(input->dims.size()) + "D");
  }
  std::int64_t layers = input->dims[0];
  std::int64_t width = input->dims[2];
  if (layers <= 0 || width <= 0) {
    return EngineError::inference(name + " has dynamic dimensions (" + std::to_string(layers) + ", " +
                                  std::to_string(width) + "); expected fixed");
  }
  return std::vector<std::int64_t>{layers, 1, width};
}

}  // namespace

EngineResult<ParakeetEngine> ParakeetEngine::load(const fs::path& folder) {
  auto encoder = create_session(resolve_model_file(folder, "encoder-model"));
  if (!encoder.ok()) return encoder.error();
  auto decoder_joint = create_session(resolve_model_file(folder, "decoder_joint-model"));
  if (!decoder_joint.ok()) return decoder_joint.error();
  auto preprocessor = create_session(folder / "nemo128.onnx");
  if (!preprocessor.ok()) return preprocessor.error();
  auto vocabulary = read_parakeet_vocabulary(folder / "vocab.txt");
  if (!vocabulary.ok()) return vocabulary.error();
  return ParakeetEngine(std::move(encoder).value(), std::move(decoder_joint).value(),
                        std::move(preprocessor).value(), std::move(vocabulary).value());
}

EngineResult<std::string> ParakeetEngine::transcribe(std::span<const float> samples) const {
  std::vector<float> audio(kParakeetLeadingSilence + samples.size(), 0.0f);
  std::copy(samples.begin(), samples.end(), audio.begin() + kParakeetLeadingSilence);
  auto extracted = extract_features(preprocessor_, audio, "Missing output: features", "Missing output: features_lens");
  if (!extracted.ok()) return extracted.error();

  // Encoder: -> "outputs" float [batch, D, T'] (read as [time][feature]) and
  // "encoded_lengths" int64 [batch], the number of valid frames T.
  const Features& features = extracted.value();
  auto encoder_out = run_session(encoder_, {{"audio_signal", features.features}, {"length", features.lengths}},
                                 {"outputs", "encoded_lengths"});
  if (!encoder_out.ok()) return encoder_out.error();
  auto encoded = take_output(encoder_out.value(), "outputs", "Missing output: outputs");
  if (!encoded.ok()) return encoded.error();
  auto encoded_lengths = take_output(encoder_out.value(), "encoded_lengths", "Missing output: encoded_lengths");
  if (!encoded_lengths.ok()) return encoded_lengths.error();

  auto encoded_shape = encoded.value().shape();
  if (!encoded_shape.ok()) return EngineError::inference(encoded_shape.error());
  const auto& dims = encoded_shape.value().dims;
  if (dims.size() != 3 || dims[0] < 1) {
    return EngineError::inference("Unexpected encoder output shape " + ort::format_dims(dims));
  }
  const auto feature_size = static_cast<std::size_t>(dims[1]);
  const auto time_size = static_cast<std::size_t>(dims[2]);
  auto encoded_data = encoded.value().data<float>();
  if (!encoded_data.ok()) return EngineError::inference(encoded_data.error());
  auto lengths = encoded_lengths.value().data<std::int64_t>();
  if (!lengths.ok()) return EngineError::inference(lengths.error());
  if (lengths.value().empty()) return EngineError::inference("Encoded lengths are empty");
  const std::int64_t frames = lengths.value()[0];
  if (frames > static_cast<std::int64_t>(time_size)) {
    return EngineError::inference("Encoded length " + std::to_string(frames) + " exceeds the " +
                                  std::to_string(time_size) + " frames of the encoder output");
  }

  // Decoder+joint: "encoder_outputs" float [1, D, 1] (one frame), "targets"
  // int32 [1, 1] (the last token), "target_length" int32 [1] = 1, and the two
  // states float [A, 1, B] -> "outputs" (the first S values are token scores,
  // the rest durations, which are not used), "output_states_1/2".
  auto state_shape_1 = declared_state_shape(decoder_joint_, "input_states_1");
  if (!state_shape_1.ok()) return state_shape_1.error();
  auto state_shape_2 = declared_state_shape(decoder_joint_, "input_states_2");
  if (!state_shape_2.ok()) return state_shape_2.error();
  std::vector<float> zeros_1(ort::element_count(state_shape_1.value()), 0.0f);
  std::vector<float> zeros_2(ort::element_count(state_shape_2.value()), 0.0f);
  auto state_1 = make_tensor(zeros_1, state_shape_1.value());
  if (!state_1.ok()) return state_1.error();
  auto state_2 = make_tensor(zeros_2, state_shape_2.value());
  if (!state_2.ok()) return state_2.error();

  const std::size_t vocabulary_size = vocabulary_.tokens.size();
  const std::uint32_t blank = vocabulary_.blank_id;
  std::vector<float> frame(feature_size);
  std::vector<std::int32_t> target{static_cast<std::int32_t>(blank)};
  std::vector<std::int32_t> target_length{1};
  // These tensors read their buffers in place: writing a buffer changes the
  // next run's input without building a new tensor.
  auto frame_value = make_tensor(frame, {1, static_cast<std::int64_t>(feature_size), 1});
  if (!frame_value.ok()) return frame_value.error();
  auto target_value = make_tensor(target, {1, 1});
  if (!target_value.ok()) return target_value.error();
  auto target_length_value = make_tensor(target_length, {1});
  if (!target_length_value.ok()) return target_length_value.error();

  std::vector<std::size_t> emitted;
  int symbols_this_frame = 0;
  for (std::int64_t t = 0; t < frames;) {
    for (std::size_t d = 0; d < feature_size; ++d) {
      frame[d] = encoded_data.value()[d * time_size + static_cast<std::size_t>(t)];
    }

    auto joint_out = run_session(decoder_joint_,
                                 {{"encoder_outputs", frame_value.value()},
                                  {"targets", target_value.value()},
                                  {"target_length", target_length_value.value()},
                                  {"input_states_1", state_1.value()},
                                  {"input_states_2", state_2.value()}},
                                 {"outputs", "output_states_1", "output_states_2"});
    if (!joint_out.ok()) return joint_out.error();
    auto scores_value = take_output(joint_out.value(), "outputs", "Missing output: outputs");
    if (!scores_value.ok()) return scores_value.error();
    auto next_state_1 = take_output(joint_out.value(), "output_states_1", "Missing output: output_states_1");
    if (!next_state_1.ok()) return next_state_1.error();
    auto next_state_2 = take_output(joint_out.value(), "output_states_2", "Missing output: output_states_2");
    if (!next_state_2.ok()) return next_state_2.error();

    auto scores = scores_value.value().data<float>();
    if (!scores.ok()) return EngineError::inference(scores.error());
    auto token_scores = scores.value().first(std::min(vocabulary_size, scores.value().size()));
    auto best = argmax_last_on_ties(token_scores);
    if (!best || *best == blank) {
      // The state only moves on with an emitted token.
      ++t;
      symbols_this_frame = 0;
      continue;
    }
    state_1 = std::move(next_state_1);
    state_2 = std::move(next_state_2);
    emitted.push_back(*best);
    target[0] = static_cast<std::int32_t>(*best);
    if (++symbols_this_frame == kParakeetMaxSymbolsPerFrame) {
      ++t;
      symbols_this_frame = 0;
    }
  }

  std::string text;
  for (std::size_t id : emitted) {
    if (id < vocabulary_size) text += vocabulary_.tokens[id];
  }
  return clean_token_spacing(text);
}

}  // namespace talvero::speech
