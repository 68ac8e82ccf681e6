#pragma once
// What both engines share: choosing a model file in a folder, opening it as a
// session with the fixed options, and turning vocabulary token texts into text.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "speech/engine_error.h"
#include "speech/ort_session.h"

namespace talvero::speech {

// "{base}.int8.onnx" in the folder when anything exists there (links
// followed), else "{base}.onnx", which is not checked.
std::filesystem::path resolve_model_file(const std::filesystem::path& folder, std::string_view base);

// Opens a model file. A missing file fails before the runtime is asked, with
// "File at `{}` does not exist"; every runtime failure (including a runtime
// library that cannot be loaded) is an Inference error with its message.
EngineResult<ort::Session> create_session(const std::filesystem::path& path);

// A tensor over an engine-owned buffer, which must outlive the value.
template <class T>
EngineResult<ort::Value> make_tensor(std::vector<T>& data, const std::vector<std::int64_t>& shape) {
  auto value = ort::Value::tensor_over(data, shape);
  if (!value.ok()) return EngineError::inference(value.error());
  return std::move(value).value();
}

// Runs a session; library failures become Inference errors. Outputs the
// model does not declare are simply absent from the result.
EngineResult<ort::Outputs> run_session(const ort::Session& session, std::initializer_list<ort::NamedInput> inputs,
                                       std::initializer_list<std::string_view> wanted);

// Moves the named output out of `outputs`; when it is absent, the Inference
// error `missing_text`.
EngineResult<ort::Value> take_output(ort::Outputs& outputs, std::string_view name, std::string missing_text);

// The feature extractor's two outputs, handed to the encoder as they come.
struct Features {
  ort::Value features;
  ort::Value lengths;
};

// Feature extractor run: "waveforms" float [1, N] (`audio`) and
// "waveforms_lens" int64 [1] (N) -> "features" and "features_lens". A missing
// output is the Inference error `missing_features` or `missing_lengths`.
EngineResult<Features> extract_features(const ort::Session& preprocessor, std::vector<float>& audio,
                                        std::string missing_features, std::string missing_lengths);

}  // namespace talvero::speech
