/*
 * Turns audio samples into text by running three models in a row: a preprocessor for the features,
 * an encoder, and a decoder that is run once per new token. The decoder starts from a prompt of
 * control tokens and carries a memory tensor from each step to the next. Its greedy loop stops at
 * the end token, at the token limit or when one token repeats too often. The resulting ids are
 * then looked up in the vocabulary, control tokens are left out and the rest is joined.
 */
#include "speech/canary_engine.h"

#include <optional>
#include <system_error>

#include "speech/argmax.h"
#include "speech/engine_session.h"
#include "speech/vocabulary_text.h"
#include "util/unicode.h"

namespace talvero::speech {

namespace {

namespace fs = std::filesystem;

std::string onnx_type_name(ort::OnnxType kind) {
  switch (kind) {
    case ort::OnnxType::Tensor: return "Tensor";
    case ort::OnnxType::Sequence: return "Sequence";
    case ort::OnnxType::Map: return "Map";
    case ort::OnnxType::Opaque: return "Opaque";
    case ort::OnnxType::SparseTensor: return "SparseTensor";
    case ort::OnnxType::Optional: return "Optional";
    default: return "Unknown";
  }
}

// The memory's fixed [layers, hidden] from the declaration
// "decoder_mems" float [layers, batch, positions, hidden].
EngineResult<std::pair<std::int64_t, std::int64_t>> declared_memory_size(const ort::Session& decoder) {
  const ort::InputDeclaration* mems = decoder.find_input("decoder_mems");
  if (!mems) return EngineError::inference("Decoder model missing 'decoder_mems' input");
  if (mems->kind != ort::OnnxType::Tensor) {
    return EngineError::inference("decoder_mems input is not a tensor: " + onnx_type_name(mems->kind));
  }
  if (mems->dims.size() != 4) {
    return EngineError::inference("Expected 4D decoder_mems, got " + std::to_string(mems->dims.size()) + "D");
  }
  std::int64_t layers = mems->dims[0];
  std::int64_t hidden = mems->dims[3];
  // Both sizes go straight into the shape of the first memory tensor, so a size the model leaves
  // open cannot be used.
  if (layers <= 0 || hidden <= 0) {
    return EngineError::inference("decoder_mems has dynamic num_layers (" + std::to_string(layers) +
                                  ") or hidden_dim (" + std::to_string(hidden) + "); expected fixed");
  }
  return std::pair{layers, hidden};
}

// The last position's scores of the first batch item of "logits" float
// [batch, positions, vocabulary].
EngineResult<std::span<const float>> last_logits_row(const ort::Value& logits) {
  auto shape = logits.shape();
  if (!shape.ok()) return EngineError::inference("Failed to extract logits: " + shape.error());
  auto data = logits.data<float>();
  if (!data.ok()) return EngineError::inference("Failed to extract logits: " + data.error());
  const auto& dims = shape.value().dims;
  // At least one batch item and one position are required; with zero positions the subtraction
  // below would wrap around.
  if (dims.size() != 3 || dims[0] < 1 || dims[1] < 1) {
    return EngineError::inference("Failed to extract logits: unexpected shape " + ort::format_dims(dims));
  }
  const auto positions = static_cast<std::size_t>(dims[1]);
  const auto width = static_cast<std::size_t>(dims[2]);
  // The scores lie row after row, with the first batch item in front. For [1, 5, 100] the last row
  // starts at 4 * 100 = 400 and is 100 scores long.
  return data.value().subspan((positions - 1) * width, width);
}

}  // namespace

EngineResult<CanaryEngine> CanaryEngine::load(const fs::path& folder) {
  std::error_code error;
  // The overload with an error code reports a failed lookup without throwing, and such a failure
  // is answered like a folder that does not exist.
  auto status = fs::status(folder, error);
  if (error || !fs::exists(status)) return EngineError::model_not_found(folder);

  auto preprocessor = create_session(folder / "nemo128.onnx");
  if (!preprocessor.ok()) return preprocessor.error();
  auto encoder = create_session(resolve_model_file(folder, "encoder-model"));
  if (!encoder.ok()) return encoder.error();
  auto decoder = create_session(resolve_model_file(folder, "decoder-model"));
  if (!decoder.ok()) return decoder.error();
  auto vocabulary = read_canary_vocabulary(folder / "vocab.txt");
  if (!vocabulary.ok()) return vocabulary.error();
  // Reached only when all three sessions and the vocabulary were loaded; the first failure above
  // is returned as it is and the sessions opened so far are released.
  return CanaryEngine(EngineModels{std::move(preprocessor).value(), std::move(encoder).value(),
                                   std::move(decoder).value()},
                      std::move(vocabulary).value());
}

EngineResult<std::string> CanaryEngine::transcribe(std::span<const float> samples,
                                                   const CanaryOptions& options) const {
  std::vector<float> audio(samples.begin(), samples.end());
  auto extracted =
      extract_features(models_.preprocessor, audio, "Missing features output", "Missing features_lens output");
  if (!extracted.ok()) return extracted.error();

  // Encoder: -> "encoder_embeddings" and "encoder_mask", fed unchanged to
  // every decoder step.
  auto encoded = run_encoder(models_.encoder, extracted.value(),
                             {"encoder_embeddings", "Missing encoder_embeddings output"},
                             {"encoder_mask", "Missing encoder_mask output"});
  if (!encoded.ok()) return encoded.error();
  // These are references into `encoded`, which therefore has to live until the decoding below is
  // done.
  const auto& [embeddings, mask] = encoded.value();

  // A language without a token in the vocabulary is found only here, after the encoder has run.
  auto prompt = build_canary_prompt(vocabulary_.token_ids, options.source_language, options.target_language,
                                    options.punctuation, vocabulary_.inverse_normalisation);
  if (!prompt.ok()) return prompt.error();
  auto tokens = decode_canary_greedy(models_.decoder, embeddings, mask, prompt.value(),
                                     vocabulary_.end_of_text_id, options.token_limit);
  if (!tokens.ok()) return tokens.error();

  std::string text;
  for (std::int64_t id : tokens.value()) {
    auto found = vocabulary_.token_texts.find(id);
    // The decoded ids still begin with the prompt, so this test for control tokens also removes
    // the prompt from the text. Ids without an entry in the vocabulary are skipped silently.
    if (found == vocabulary_.token_texts.end() || found->second.starts_with("<|")) continue;
    text += replace_word_markers(found->second);
  }
  // Trimmed once at the end, since trimming each piece would lose the spaces between words.
  return util::trim_white_space(text);
}

EngineResult<std::vector<std::int64_t>> build_canary_prompt(
    const std::unordered_map<std::string, std::int64_t>& token_ids, std::string_view source_language,
    std::string_view target_language, bool punctuation, bool inverse_normalisation) {
  // The order is part of the prompt, with the source language before the target. "en" and "de"
  // give "<|en|>" followed by "<|de|>".
  const std::string texts[] = {
      "<|startofcontext|>",
      "<|startoftranscript|>",
      "<|emo:undefined|>",
      "<|" + std::string(source_language) + "|>",
      "<|" + std::string(target_language) + "|>",
      punctuation ? "<|pnc|>" : "<|nopnc|>",
      inverse_normalisation ? "<|itn|>" : "<|noitn|>",
      "<|notimestamp|>",
      "<|nodiarize|>",
  };
  std::vector<std::int64_t> prompt;
  for (const auto& text : texts) {
    auto found = token_ids.find(text);
    // A missing token is an error and not skipped, as a shorter prompt would shift the tokens
    // after it.
    if (found == token_ids.end()) return EngineError::config("Prompt token not found in vocabulary: " + text);
    prompt.push_back(found->second);
  }
  return prompt;
}

EngineResult<std::vector<std::int64_t>> decode_canary_greedy(const ort::Session& decoder,
                                                             const ort::Value& encoder_embeddings,
                                                             const ort::Value& encoder_mask,
                                                             std::span<const std::int64_t> prompt,
                                                             std::int64_t end_of_text_id, std::size_t limit) {
  // Decoder: "input_ids" int64 [1, n] (the whole prompt first, then the last
  // token), "encoder_embeddings", "encoder_mask", "decoder_mems" float
  // [layers, 1, positions, hidden] -> "logits" float [batch, positions, V]
  // and "decoder_hidden_states", the next memory.
  auto memory_size = declared_memory_size(decoder);
  if (!memory_size.ok()) return memory_size.error();
  const auto [layers, hidden] = memory_size.value();

  // The first memory has no positions, so no data either.
  std::vector<float> no_memory;
  // The zero in the shape makes the element count zero, which matches the empty vector.
  auto memory = make_tensor(no_memory, {layers, 1, 0, hidden});
  if (!memory.ok()) return memory.error();

  std::vector<std::int64_t> tokens(prompt.begin(), prompt.end());
  // The limit counts the prompt too: a limit of 20 with 9 prompt tokens leaves 11 steps. The
  // comparison keeps the unsigned subtraction from wrapping, and a limit no larger than the prompt
  // returns the prompt alone.
  const std::size_t steps = limit > tokens.size() ? limit - tokens.size() : 0;
  // The first step feeds the whole prompt; later steps feed the last token
  // through one tensor that reads `last_token` in place.
  std::vector<std::int64_t> prompt_ids = tokens;
  auto prompt_value = make_tensor(prompt_ids, {1, static_cast<std::int64_t>(prompt_ids.size())});
  if (!prompt_value.ok()) return prompt_value.error();
  std::vector<std::int64_t> last_token{0};
  auto last_token_value = make_tensor(last_token, {1, 1});
  if (!last_token_value.ok()) return last_token_value.error();

  // Empty at first, so the last prompt token does not count as the start of a run.
  std::optional<std::int64_t> previous;
  int run_length = 0;
  for (std::size_t step = 0; step < steps; ++step) {
    // Must be set before the run, since the tensor reads this element directly. In the first step
    // the value goes unused because the prompt is fed.
    last_token[0] = tokens.back();
    const ort::Value& input_ids = step == 0 ? prompt_value.value() : last_token_value.value();
    auto out = run_session(decoder,
                           {{"input_ids", input_ids},
                            {"encoder_embeddings", encoder_embeddings},
                            {"encoder_mask", encoder_mask},
                            {"decoder_mems", memory.value()}},
                           {"logits", "decoder_hidden_states"});
    if (!out.ok()) return out.error();
    auto logits = take_output(out.value(), "logits", "Failed to extract logits: no logits output");
    if (!logits.ok()) return logits.error();
    auto row = last_logits_row(logits.value());
    if (!row.ok()) return row.error();

    // The index in the row is itself the token id.
    const auto next = static_cast<std::int64_t>(argmax_first_strict(row.value()));
    // The end token is not added to the result.
    if (next == end_of_text_id) break;
    if (previous && *previous == next) {
      // Keeps at most kCanaryMaxRepeats equal tokens in a row. If that were 3, the run would count
      // 1, 2, 3 for three equal tokens, and a fourth would end the decoding without being added.
      if (run_length >= kCanaryMaxRepeats) break;
      ++run_length;
    } else {
      run_length = 1;
    }
    previous = next;
    tokens.push_back(next);

    auto next_memory = take_output(out.value(), "decoder_hidden_states", "Missing decoder_hidden_states output");
    if (!next_memory.ok()) return next_memory.error();
    // Replaces the memory only after the run that read the old one has returned. The next step
    // feeds a single token and relies on this memory for all earlier ones.
    memory = std::move(next_memory);
  }
  return tokens;
}

}  // namespace talvero::speech
