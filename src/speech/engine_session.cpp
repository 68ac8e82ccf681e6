/*
 * Wraps the runtime for the engines: it finds a model file, opens it, runs it and takes results
 * out by name, turning each failure into an Inference error. Feature extraction shows the whole
 * path, from tensors over the audio through a run to two taken outputs. Input tensors only view
 * their buffers, so these must live until the run is over.
 */
#include "speech/engine_session.h"

#include <optional>
#include <system_error>

namespace talvero::speech {

namespace fs = std::filesystem;

fs::path resolve_model_file(const fs::path& folder, std::string_view base) {
  fs::path quantized = folder / (std::string(base) + ".int8.onnx");
  // The error code overload does not throw; a failed check, for lack of permission for instance,
  // counts as absent and selects the plain file.
  std::error_code error;
  if (fs::exists(quantized, error)) return quantized;
  return folder / (std::string(base) + ".onnx");
}

EngineResult<ort::Session> create_session(const fs::path& path) {
  std::error_code error;
  // A path that cannot be examined is reported as missing too, since the error code itself is not
  // read.
  if (!fs::exists(path, error)) {
    return EngineError::inference("File at `" + path.string() + "` does not exist");
  }
  // The same options for every model of both engines: the most efficient
  // device (CPU on Linux) and layout-level graph optimisation. Execution is
  // sequential: the runtime's parallel mode adds a second thread pool that
  // made warm jobs slower, not faster, on these models (engine_bench).
  const ort::SessionSettings settings{
      .device_policy = ort::EpDevicePolicy::MaxEfficiency,
      .optimization = ort::GraphOptimizationLevel::EnableLayout,
      .execution_mode = ort::ExecutionMode::Sequential,
  };
  auto session = ort::Session::open(path, settings);
  if (!session.ok()) return EngineError::inference(session.error());
  return std::move(session).value();
}

EngineResult<ort::Outputs> run_session(const ort::Session& session, std::initializer_list<ort::NamedInput> inputs,
                                       std::initializer_list<std::string_view> wanted) {
  // The spans view the lists' arrays without copying. Those arrays live until the caller's full
  // expression ends, which covers this call.
  auto outputs = session.run(std::span<const ort::NamedInput>(inputs.begin(), inputs.size()),
                             std::span<const std::string_view>(wanted.begin(), wanted.size()));
  if (!outputs.ok()) return EngineError::inference(outputs.error());
  return std::move(outputs).value();
}

EngineResult<ort::Value> take_output(ort::Outputs& outputs, std::string_view name, std::string missing_text) {
  // An absent output is an empty optional here, and the caller's text tells which one was missing.
  std::optional<ort::Value> value = outputs.take(name);
  if (!value) return EngineError::inference(std::move(missing_text));
  return std::move(*value);
}

EngineResult<Features> extract_features(const ort::Session& preprocessor, std::vector<float>& audio,
                                        std::string missing_features, std::string missing_lengths) {
  // One recording forms a batch of one: 16000 samples give the shape [1, 16000] and a length
  // tensor holding 16000.
  const auto audio_length = static_cast<std::int64_t>(audio.size());
  // The length tensor views this local vector, so the vector must not be resized or moved before
  // the run has finished.
  std::vector<std::int64_t> audio_lengths{audio_length};
  auto waveforms = make_tensor(audio, {1, audio_length});
  if (!waveforms.ok()) return waveforms.error();
  auto waveforms_lens = make_tensor(audio_lengths, {1});
  if (!waveforms_lens.ok()) return waveforms_lens.error();
  auto outputs = run_session(preprocessor,
                             {{"waveforms", waveforms.value()}, {"waveforms_lens", waveforms_lens.value()}},
                             {"features", "features_lens"});
  if (!outputs.ok()) return outputs.error();
  auto features = take_output(outputs.value(), "features", std::move(missing_features));
  if (!features.ok()) return features.error();
  auto lengths = take_output(outputs.value(), "features_lens", std::move(missing_lengths));
  if (!lengths.ok()) return lengths.error();
  return Features{std::move(features).value(), std::move(lengths).value()};
}

}  // namespace talvero::speech
