/*
 * Transcribes audio by calling ONNX Runtime directly on three models, as the baseline for the
 * engine benchmark. Loading opens the sessions, reads the decoder's state shapes from the joint
 * model and reads the vocabulary. A transcription then passes the samples through the preprocessor
 * and the encoder, and decodes greedily by running the joint model step by step, carrying its two
 * states and the last token along. Runtime handles sit in owning pointers, while input tensors
 * only borrow the buffers they are built on, so those buffers must outlive them.
 */
#include "engine_floor.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "speech/ort_api.h"
#include "speech/parakeet_vocabulary.h"
#include "speech/token_spacing.h"

namespace talvero::bench {

namespace {

using namespace talvero::speech::ort;

// The engine's own constants: leading silence before the audio, and the most
// tokens one encoder frame may emit.
constexpr std::size_t kLeadingSilence = 4000;
constexpr int kMaxSymbolsPerFrame = 10;
// Element types passed along with raw buffers. Each must match the C++ type behind the pointer,
// since the runtime sees only bytes: float, std::int32_t and std::int64_t here.
constexpr int kFloat = 1;
constexpr int kInt32 = 6;
constexpr int kInt64 = 7;

// Deleter for runtime handles. The release functions are reached through the API table, so the
// deleter carries a pointer to that table, and the template argument picks the entry to call. A
// unique_ptr doesn't call it for a null handle.
template <class T, void (*OrtApiTable::*Release)(T*)>
struct Releaser {
  const OrtApiTable* api;
  void operator()(T* handle) const { (api->*Release)(handle); }
};
using SessionPtr = std::unique_ptr<OrtSession, Releaser<OrtSession, &OrtApiTable::ReleaseSession>>;
using ValuePtr = std::unique_ptr<OrtValue, Releaser<OrtValue, &OrtApiTable::ReleaseValue>>;
using OptionsPtr = std::unique_ptr<OrtSessionOptions, Releaser<OrtSessionOptions, &OrtApiTable::ReleaseSessionOptions>>;
using MemoryPtr = std::unique_ptr<OrtMemoryInfo, Releaser<OrtMemoryInfo, &OrtApiTable::ReleaseMemoryInfo>>;
using TypeInfoPtr = std::unique_ptr<OrtTypeInfo, Releaser<OrtTypeInfo, &OrtApiTable::ReleaseTypeInfo>>;

// Turns a runtime status into a util::Status and takes ownership of it. Null means success. The
// message belongs to the status, so it is copied before the release.
util::Status check(const OrtApiTable& api, OrtStatus* status) {
  if (!status) return {};
  std::string message = api.GetErrorMessage(status);
  api.ReleaseStatus(status);
  return util::fail(message);
}

}  // namespace

// Reads comma-separated key=value items. "policy=5,level=3" sets device_policy to 5 and
// optimization_level to 3 and leaves execution_mode as it was, so open() makes no call for it. If
// a key is repeated, the last one wins, and an unknown key or an item without "=" is an error.
util::Result<FloorOptions> parse_floor_options(const std::string& text) {
  FloorOptions options;
  if (text == "default") return options;
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto equals = item.find('=');
    if (equals == std::string::npos) return util::fail("bad option " + item);
    const std::string key = item.substr(0, equals);
    const int value = std::stoi(item.substr(equals + 1));
    if (key == "policy") options.device_policy = value;
    else if (key == "level") options.optimization_level = value;
    else if (key == "mode") options.execution_mode = value;
    else return util::fail("bad option " + item);
  }
  return options;
}

// What a loaded engine owns, plus the thin wrappers around the runtime calls. Members are
// destroyed in reverse order, so the sessions go before the memory description. The API table and
// the environment are borrowed and are not released here.
struct FloorEngine::Parts {
  const OrtApiTable* api = nullptr;
  OrtEnv* env = nullptr;  // kept for the process, like the engine's
  MemoryPtr memory;
  SessionPtr preprocessor;
  SessionPtr encoder;
  SessionPtr joint;
  // Shapes of the two decoder states, taken from the joint model at load time so that transcribe()
  // can build zeroed starting states without asking again.
  std::vector<std::int64_t> state_1_shape;
  std::vector<std::int64_t> state_2_shape;
  speech::ParakeetVocabulary vocabulary;

  util::Result<SessionPtr> open(const std::filesystem::path& file, const FloorOptions& options) const {
    OrtSessionOptions* raw_options = nullptr;
    if (auto status = check(*api, api->CreateSessionOptions(&raw_options)); !status.ok()) {
      return util::fail(status.error());
    }
    // Owned from here on, so every return below frees the options. That includes the successful
    // one, as the finished session no longer needs them.
    OptionsPtr owned_options(raw_options, {api});
    // An option that is not set makes no call at all, which leaves the runtime's own default in
    // force. That is what the "default" run measures.
    if (options.device_policy) {
      if (auto status = check(*api, api->SessionOptionsSetEpSelectionPolicy(raw_options, *options.device_policy));
          !status.ok()) {
        return util::fail(status.error());
      }
    }
    if (options.optimization_level) {
      if (auto status = check(*api, api->SetSessionGraphOptimizationLevel(raw_options, *options.optimization_level));
          !status.ok()) {
        return util::fail(status.error());
      }
    }
    if (options.execution_mode) {
      if (auto status = check(*api, api->SetSessionExecutionMode(raw_options, *options.execution_mode));
          !status.ok()) {
        return util::fail(status.error());
      }
    }
    OrtSession* session = nullptr;
    if (auto status = check(*api, api->CreateSession(env, file.c_str(), raw_options, &session)); !status.ok()) {
      return util::fail(status.error());
    }
    return SessionPtr(session, {api});
  }

  // The declared shape [A, batch, B] of a decoder state, as [A, 1, B].
  util::Result<std::vector<std::int64_t>> state_shape(std::size_t input_index) const {
    OrtTypeInfo* raw_info = nullptr;
    if (auto status = check(*api, api->SessionGetInputTypeInfo(joint.get(), input_index, &raw_info)); !status.ok()) {
      return util::fail(status.error());
    }
    // Owns the type information. The tensor view obtained from it below is only borrowed: it must
    // not be released itself, and it is valid only while info lives.
    TypeInfoPtr info(raw_info, {api});
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;
    std::size_t count = 0;
    if (auto status = check(*api, api->CastTypeInfoToTensorInfo(raw_info, &tensor)); !status.ok()) {
      return util::fail(status.error());
    }
    if (auto status = check(*api, api->GetDimensionsCount(tensor, &count)); !status.ok()) {
      return util::fail(status.error());
    }
    std::vector<std::int64_t> dims(count);
    if (auto status = check(*api, api->GetDimensions(tensor, dims.data(), count)); !status.ok()) {
      return util::fail(status.error());
    }
    if (count < 3) return util::fail("decoder state of fewer than three dimensions");
    // The batch dimension is replaced because a model may declare it as dynamic, which the runtime
    // reports as -1. A declared [2, -1, 640] becomes [2, 1, 640].
    return std::vector<std::int64_t>{dims[0], 1, dims[2]};
  }

  // Wraps the caller's buffer without copying it. The buffer must stay alive and in place as long
  // as the value is used, and anything written to it later is seen by the next run. The decoding
  // loop relies on this.
  util::Result<ValuePtr> tensor(void* data, std::size_t bytes, const std::vector<std::int64_t>& shape,
                                int type) const {
    OrtValue* value = nullptr;
    if (auto status = check(*api, api->CreateTensorWithDataAsOrtValue(memory.get(), data, bytes, shape.data(),
                                                                      shape.size(), type, &value));
        !status.ok()) {
      return util::fail(status.error());
    }
    return ValuePtr(value, {api});
  }

  // One Run; the outputs in the order of `output_names`.
  util::Result<std::vector<ValuePtr>> run(OrtSession* session, std::initializer_list<const char*> input_names,
                                          std::initializer_list<const OrtValue*> inputs,
                                          std::initializer_list<const char*> output_names) const {
    // Null entries ask the runtime to allocate the outputs itself. The values it returns become
    // the caller's and are wrapped in owning pointers below.
    std::vector<OrtValue*> raw(output_names.size(), nullptr);
    if (auto status = check(*api, api->Run(session, nullptr, input_names.begin(), inputs.begin(), inputs.size(),
                                           output_names.begin(), output_names.size(), raw.data()));
        !status.ok()) {
      return util::fail(status.error());
    }
    std::vector<ValuePtr> outputs;
    for (OrtValue* value : raw) outputs.emplace_back(value, Releaser<OrtValue, &OrtApiTable::ReleaseValue>{api});
    return outputs;
  }

  // Gives a pointer into the value's own memory, valid only while that value lives. T is not
  // checked against the tensor's element type, so the caller must name the right one.
  template <class T>
  T* data(const ValuePtr& value) const {
    void* pointer = nullptr;
    check(*api, api->GetTensorMutableData(value.get(), &pointer)).ok();
    return static_cast<T*>(pointer);
  }

  // Unlike the view in state_shape(), the information returned here is a separate object that the
  // caller owns, hence the explicit release once the dimensions are copied.
  util::Result<std::vector<std::int64_t>> dims(const ValuePtr& value) const {
    OrtTensorTypeAndShapeInfo* info = nullptr;
    if (auto status = check(*api, api->GetTensorTypeAndShape(value.get(), &info)); !status.ok()) {
      return util::fail(status.error());
    }
    std::size_t count = 0;
    check(*api, api->GetDimensionsCount(info, &count)).ok();
    std::vector<std::int64_t> shape(count);
    check(*api, api->GetDimensions(info, shape.data(), count)).ok();
    api->ReleaseTensorTypeAndShapeInfo(info);
    return shape;
  }
};

// The special members are defined in this file because destroying a unique_ptr needs the complete
// Parts type.
FloorEngine::FloorEngine(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
FloorEngine::FloorEngine(FloorEngine&&) noexcept = default;
FloorEngine& FloorEngine::operator=(FloorEngine&&) noexcept = default;
FloorEngine::~FloorEngine() = default;

// Opens everything a transcription needs and stops at the first failure, when the handles opened
// so far are released with parts. The environment is the exception, as it stays for later loads.
util::Result<FloorEngine> FloorEngine::load(const std::filesystem::path& folder, const FloorOptions& options) {
  auto runtime = onnx_runtime();
  if (!runtime.ok()) return util::fail(runtime.error());
  auto parts = std::make_unique<Parts>();
  const OrtApiTable& api = runtime.value()->api;
  parts->api = &api;
  // Created by the first successful load and shared by later ones, so only that first load bears
  // its cost.
  static OrtEnv* env = nullptr;
  if (!env) {
    if (auto status = check(api, api.CreateEnv(2, "floor", &env)); !status.ok()) return util::fail(status.error());
  }
  parts->env = env;
  OrtMemoryInfo* memory = nullptr;
  if (auto status = check(api, api.CreateCpuMemoryInfo(0, 0, &memory)); !status.ok()) {
    return util::fail(status.error());
  }
  parts->memory = MemoryPtr(memory, {&api});
  // Pairs each member with its model file, so one loop opens all three with the same options. The
  // state shapes are read from the joint session, so this has to come first.
  for (auto [member, file] : {std::pair{&Parts::encoder, "encoder-model.onnx"},
                              std::pair{&Parts::joint, "decoder_joint-model.onnx"},
                              std::pair{&Parts::preprocessor, "nemo128.onnx"}}) {
    auto session = parts->open(folder / file, options);
    if (!session.ok()) return util::fail(session.error());
    (*parts).*member = std::move(session).value();
  }
  // The joint's inputs, in the test models' order: encoder_outputs, targets,
  // target_length, input_states_1, input_states_2.
  auto state_1 = parts->state_shape(3);
  if (!state_1.ok()) return util::fail(state_1.error());
  auto state_2 = parts->state_shape(4);
  if (!state_2.ok()) return util::fail(state_2.error());
  parts->state_1_shape = state_1.value();
  parts->state_2_shape = state_2.value();
  auto vocabulary = speech::read_parakeet_vocabulary(folder / "vocab.txt");
  if (!vocabulary.ok()) return util::fail(vocabulary.error().display());
  parts->vocabulary = std::move(vocabulary).value();
  return FloorEngine(std::move(parts));
}

// Returns the decoded text, or an error text from the first step that fails. Empty input still
// goes through the models as plain leading silence.
util::Result<std::string> FloorEngine::transcribe(std::span<const float> samples) {
  const Parts& p = *parts_;
  // Zero-filled, then the samples are copied in after the silence. A clip of 96000 samples becomes
  // 100000, and audio_length counts the silence too.
  std::vector<float> audio(kLeadingSilence + samples.size(), 0.0f);
  std::copy(samples.begin(), samples.end(), audio.begin() + kLeadingSilence);
  std::int64_t audio_length = static_cast<std::int64_t>(audio.size());
  auto waveforms = p.tensor(audio.data(), audio.size() * sizeof(float), {1, audio_length}, kFloat);
  auto waveforms_lens = p.tensor(&audio_length, sizeof audio_length, {1}, kInt64);
  if (!waveforms.ok() || !waveforms_lens.ok()) return util::fail("audio tensors");
  auto features = p.run(p.preprocessor.get(), {"waveforms", "waveforms_lens"},
                        {waveforms.value().get(), waveforms_lens.value().get()}, {"features", "features_lens"});
  if (!features.ok()) return util::fail(features.error());
  auto encoded = p.run(p.encoder.get(), {"audio_signal", "length"},
                       {features.value()[0].get(), features.value()[1].get()}, {"outputs", "encoded_lengths"});
  if (!encoded.ok()) return util::fail(encoded.error());
  auto shape = p.dims(encoded.value()[0]);
  if (!shape.ok() || shape.value().size() != 3) return util::fail("encoder output shape");
  const auto feature_size = static_cast<std::size_t>(shape.value()[1]);
  const auto time_size = static_cast<std::size_t>(shape.value()[2]);
  const float* encoded_data = p.data<float>(encoded.value()[0]);
  // Decoding is bounded by the length the encoder reports. time_size is the width of the output
  // array and serves only as the stride for indexing it.
  const std::int64_t frames = p.data<std::int64_t>(encoded.value()[1])[0];

  // The batch dimension is 1, so the product leaves it out: [2, 1, 640] needs 1280 floats. These
  // buffers back the first states and must live until the first emitted token replaces them.
  std::vector<float> zeros_1(static_cast<std::size_t>(p.state_1_shape[0] * p.state_1_shape[2]), 0.0f);
  std::vector<float> zeros_2(static_cast<std::size_t>(p.state_2_shape[0] * p.state_2_shape[2]), 0.0f);
  auto state_1 = p.tensor(zeros_1.data(), zeros_1.size() * sizeof(float), p.state_1_shape, kFloat);
  auto state_2 = p.tensor(zeros_2.data(), zeros_2.size() * sizeof(float), p.state_2_shape, kFloat);
  std::vector<float> frame(feature_size);
  // No token has been emitted yet, so blank stands in as the previous one.
  std::int32_t target = static_cast<std::int32_t>(p.vocabulary.blank_id);
  std::int32_t target_length = 1;
  // These tensors are built once and reused for every step. The loop changes frame and target in
  // place, and the next run reads the new contents through the same values.
  auto frame_value = p.tensor(frame.data(), frame.size() * sizeof(float),
                              {1, static_cast<std::int64_t>(feature_size), 1}, kFloat);
  auto target_value = p.tensor(&target, sizeof target, {1, 1}, kInt32);
  auto target_length_value = p.tensor(&target_length, sizeof target_length, {1}, kInt32);
  if (!state_1.ok() || !state_2.ok() || !frame_value.ok() || !target_value.ok() || !target_length_value.ok()) {
    return util::fail("decoder tensors");
  }
  ValuePtr current_1 = std::move(state_1).value();
  ValuePtr current_2 = std::move(state_2).value();

  // Only the first vocabulary_size scores compete for the best token, so any that the model puts
  // out beyond them are ignored.
  const std::size_t vocabulary_size = p.vocabulary.tokens.size();
  std::string text;
  int symbols_this_frame = 0;
  // There is no increment here because one frame may give several tokens. The frame advances on a
  // blank or when the symbol limit is reached.
  for (std::int64_t t = 0; t < frames;) {
    // The encoder output is laid out as [1, feature, time], so one frame's values lie time_size
    // apart. With time_size 75, feature 2 of frame 10 is at 2 * 75 + 10 = 160.
    for (std::size_t d = 0; d < feature_size; ++d) frame[d] = encoded_data[d * time_size + static_cast<std::size_t>(t)];
    auto out = p.run(p.joint.get(), {"encoder_outputs", "targets", "target_length", "input_states_1", "input_states_2"},
                     {frame_value.value().get(), target_value.value().get(), target_length_value.value().get(),
                      current_1.get(), current_2.get()},
                     {"outputs", "output_states_1", "output_states_2"});
    if (!out.ok()) return util::fail(out.error());
    const float* scores = p.data<float>(out.value()[0]);
    std::size_t best = 0;
    for (std::size_t k = 1; k < vocabulary_size; ++k) {
      // Written as "not less than" so that a tie goes to the later index: scores 1, 3, 3 pick
      // index 2. A plain "greater than" would pick index 1 and could change the text.
      if (!(scores[k] < scores[best])) best = k;
    }
    // A blank emits nothing, and the states from this run are dropped. The next frame starts from
    // the states and target of the last emitted token.
    if (best == p.vocabulary.blank_id) {
      ++t;
      symbols_this_frame = 0;
      continue;
    }
    // Only an emitted token moves the decoder on. Taking the outputs over releases the previous
    // states and keeps the new ones alive after out goes away.
    current_1 = std::move(out.value()[1]);
    current_2 = std::move(out.value()[2]);
    text += p.vocabulary.tokens[best];
    target = static_cast<std::int32_t>(best);
    // The tenth token on one frame forces a step to the next, keeping the states and target.
    // Without this, a model that never gives a blank would hold the loop on one frame forever.
    if (++symbols_this_frame == kMaxSymbolsPerFrame) {
      ++t;
      symbols_this_frame = 0;
    }
  }
  // Spacing is cleaned once over the whole text, as the tokens were joined exactly as the
  // vocabulary holds them.
  return speech::clean_token_spacing(text);
}

}  // namespace talvero::bench
