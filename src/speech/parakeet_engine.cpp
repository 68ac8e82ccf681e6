/*
 * Turns audio samples into text with three ONNX models and a vocabulary. Loading opens the models
 * and reads the vocabulary, and the first failure ends it. A transcription then passes through
 * three steps: the encoder turns the samples into a grid of features over time, a greedy loop
 * walks that grid frame by frame and emits token ids, and the ids are joined into text. The loop
 * feeds its last token and decoder state back into the next run, so its runs must happen in order.
 */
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
  // Index 2 is read below, so at least three dimensions must exist.
  if (input->dims.size() < 3) {
    return EngineError::inference("Expected 3D " + name + ", got " + std::to_string(input->dims.size()) + "D");
  }
  std::int64_t layers = input->dims[0];
  std::int64_t width = input->dims[2];
  // An open dimension is declared as -1, which gives no size to allocate the first state with.
  if (layers <= 0 || width <= 0) {
    return EngineError::inference(name + " has dynamic dimensions (" + std::to_string(layers) + ", " +
                                  std::to_string(width) + "); expected fixed");
  }
  // The batch dimension is set to 1 whatever the model declares, since one job is decoded at a
  // time: [2, -1, 640] becomes [2, 1, 640].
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
  // The sessions are passed by position: preprocessor, encoder, decoder+joint, which is not the
  // order they were opened in. All three have the same type, so the compiler would not notice a
  // swap.
  return ParakeetEngine(EngineModels{std::move(preprocessor).value(), std::move(encoder).value(),
                                     std::move(decoder_joint).value()},
                        std::move(vocabulary).value());
}

namespace {

// The decoder's first state: zeros in the declared shape, held in `zeros`,
// which must outlive the value.
EngineResult<ort::Value> zero_state(const ort::Session& decoder_joint, const std::string& name,
                                    std::vector<float>& zeros) {
  auto shape = declared_state_shape(decoder_joint, name);
  if (!shape.ok()) return shape.error();
  // Both outer sizes are positive by now, so the count is their product: [2, 1, 640] needs 1280
  // zeros.
  zeros.assign(ort::element_count(shape.value()), 0.0f);
  return make_tensor(zeros, shape.value());
}

// The encoder's output for one job. `frames` is the number of valid frames,
// at most `time_size`; frame t's feature d is `data[d * time_size + t]`.
struct Encoding {
  // Moving this value hands over only the handle, so `data` stays valid when the struct itself is
  // moved.
  ort::Value outputs;  // owns `data`
  std::span<const float> data;
  std::size_t feature_size = 0;
  std::size_t time_size = 0;
  std::int64_t frames = 0;
};

// Feature extractor and encoder: leading silence, then the samples ->
// "outputs" float [batch, D, T'] and "encoded_lengths" int64 [batch], the
// number of valid frames T.
EngineResult<Encoding> encode(const EngineModels& models, std::span<const float> samples) {
  // The whole buffer starts as zeros and the copy fills only the part after the leading silence.
  std::vector<float> audio(kParakeetLeadingSilence + samples.size(), 0.0f);
  std::copy(samples.begin(), samples.end(), audio.begin() + kParakeetLeadingSilence);
  auto extracted =
      extract_features(models.preprocessor, audio, "Missing output: features", "Missing output: features_lens");
  if (!extracted.ok()) return extracted.error();

  auto encoder_out = run_encoder(models.encoder, extracted.value(), {"outputs", "Missing output: outputs"},
                                 {"encoded_lengths", "Missing output: encoded_lengths"});
  if (!encoder_out.ok()) return encoder_out.error();
  auto& [encoded, encoded_lengths] = encoder_out.value();

  auto encoded_shape = encoded.shape();
  if (!encoded_shape.ok()) return EngineError::inference(encoded_shape.error());
  const auto& dims = encoded_shape.value().dims;
  // Only batch entry 0 is used, so one must exist; the two sizes below are read from dimensions 1
  // and 2.
  if (dims.size() != 3 || dims[0] < 1) {
    return EngineError::inference("Unexpected encoder output shape " + ort::format_dims(dims));
  }
  Encoding encoding;
  encoding.feature_size = static_cast<std::size_t>(dims[1]);
  encoding.time_size = static_cast<std::size_t>(dims[2]);
  auto encoded_data = encoded.data<float>();
  if (!encoded_data.ok()) return EngineError::inference(encoded_data.error());
  auto lengths = encoded_lengths.data<std::int64_t>();
  if (!lengths.ok()) return EngineError::inference(lengths.error());
  if (lengths.value().empty()) return EngineError::inference("Encoded lengths are empty");
  encoding.frames = lengths.value()[0];
  // A larger count would read wrong values: with a `time_size` of 50, t = 50 lands on the next
  // feature's first frame, and for the last feature past the end of the data.
  if (encoding.frames > static_cast<std::int64_t>(encoding.time_size)) {
    return EngineError::inference("Encoded length " + std::to_string(encoding.frames) + " exceeds the " +
                                  std::to_string(encoding.time_size) + " frames of the encoder output");
  }
  encoding.data = encoded_data.value();
  // The span was taken before this move and still points at the same tensor memory, which now
  // lives as long as the result.
  encoding.outputs = std::move(encoded);
  return encoding;
}

// Greedy decoding with the decoder+joint: "encoder_outputs" float [1, D, 1]
// (one frame), "targets" int32 [1, 1] (the last token), "target_length" int32
// [1] = 1, and the two states float [A, 1, B] -> "outputs" (the first S values
// are token scores, the rest durations, which are not used),
// "output_states_1/2". Answers the emitted token ids.
EngineResult<std::vector<std::size_t>> decode(const ort::Session& decoder_joint, const Encoding& encoding,
                                              const ParakeetVocabulary& vocabulary) {
  // Each state has its own buffer, declared before the value that reads it and therefore destroyed
  // after it.
  std::vector<float> zeros_1;
  auto state_1 = zero_state(decoder_joint, "input_states_1", zeros_1);
  if (!state_1.ok()) return state_1.error();
  std::vector<float> zeros_2;
  auto state_2 = zero_state(decoder_joint, "input_states_2", zeros_2);
  if (!state_2.ok()) return state_2.error();

  const std::size_t vocabulary_size = vocabulary.tokens.size();
  const std::uint32_t blank = vocabulary.blank_id;
  const std::size_t feature_size = encoding.feature_size;
  std::vector<float> frame(feature_size);
  // No token has been emitted before the first run, so the blank id stands in as the last token.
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
  // The header does not advance `t`, because one frame may give several tokens; the body moves on
  // at a blank or at the symbol limit. With no valid frames the loop is skipped and the result is
  // empty.
  for (std::int64_t t = 0; t < encoding.frames;) {
    for (std::size_t d = 0; d < feature_size; ++d) {
      // Collects one column of the feature-by-time grid: with a `time_size` of 100, frame 3 takes
      // elements 3, 103, 203 and so on.
      frame[d] = encoding.data[d * encoding.time_size + static_cast<std::size_t>(t)];
    }

    auto joint_out = run_session(decoder_joint,
                                 {{"encoder_outputs", frame_value.value()},
                                  {"targets", target_value.value()},
                                  {"target_length", target_length_value.value()},
                                  {"input_states_1", state_1.value()},
                                  {"input_states_2", state_2.value()}},
                                 {"outputs", "output_states_1", "output_states_2"});
    if (!joint_out.ok()) return joint_out.error();
    auto scores_value = take_output(joint_out.value(), "outputs", "Missing output: outputs");
    if (!scores_value.ok()) return scores_value.error();
    // Both new states are taken before the scores are judged, so a model that lacks one fails on
    // the first run. After a blank they are simply dropped.
    auto next_state_1 = take_output(joint_out.value(), "output_states_1", "Missing output: output_states_1");
    if (!next_state_1.ok()) return next_state_1.error();
    auto next_state_2 = take_output(joint_out.value(), "output_states_2", "Missing output: output_states_2");
    if (!next_state_2.ok()) return next_state_2.error();

    auto scores = scores_value.value().data<float>();
    if (!scores.ok()) return EngineError::inference(scores.error());
    // Cuts off the durations, which could otherwise win the argmax: of 10 values with 8 tokens,
    // the first 8 remain. The minimum keeps `first` within the span when the model returns fewer
    // scores than there are tokens.
    auto token_scores = scores.value().first(std::min(vocabulary_size, scores.value().size()));
    auto best = argmax_last_on_ties(token_scores);
    // Having no best id counts as a blank, so the loop still moves on.
    if (!best || *best == blank) {
      // The state only moves on with an emitted token.
      ++t;
      symbols_this_frame = 0;
      continue;
    }
    // The states and the target change together, so the next run sees the history including this
    // token. The first replacement also ends the use of the zero buffers.
    state_1 = std::move(next_state_1);
    state_2 = std::move(next_state_2);
    emitted.push_back(*best);
    target[0] = static_cast<std::int32_t>(*best);
    // Without this limit, a model that never prefers the blank would keep the loop on one frame
    // forever. A forced step keeps the state and last token and resets only the counter.
    if (++symbols_this_frame == kParakeetMaxSymbolsPerFrame) {
      ++t;
      symbols_this_frame = 0;
    }
  }
  return emitted;
}

// The tokens' texts joined, ids outside the vocabulary skipped.
std::string detokenise(const std::vector<std::size_t>& tokens, const ParakeetVocabulary& vocabulary) {
  std::string text;
  for (std::size_t id : tokens) {
    if (id < vocabulary.tokens.size()) text += vocabulary.tokens[id];
  }
  // Spacing is cleaned once on the joined text, where the boundaries between tokens are visible.
  return clean_token_spacing(text);
}

}  // namespace

// `encoding` stays in this scope during decoding because the loop reads the encoder's tensor
// memory directly. An error from either step is returned unchanged, and no partial text is given.
EngineResult<std::string> ParakeetEngine::transcribe(std::span<const float> samples) const {
  auto encoding = encode(models_, samples);
  if (!encoding.ok()) return encoding.error();
  auto tokens = decode(models_.decoder, encoding.value(), vocabulary_);
  if (!tokens.ok()) return tokens.error();
  return detokenise(tokens.value(), vocabulary_);
}

}  // namespace talvero::speech
