#pragma once
// The least work that turns the clip into the same text: ONNX Runtime's C
// functions called directly on the Parakeet-shaped models, the same three
// runs per job and the same greedy decoding, none of the engine's own types.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "util/result.h"

namespace talvero::bench {

// Session options to set; an unset field keeps the runtime's default. The
// floor sets none; the option comparison sets them one by one.
struct FloorOptions {
  std::optional<int> device_policy;       // SessionOptionsSetEpSelectionPolicy
  std::optional<int> optimization_level;  // SetSessionGraphOptimizationLevel
  std::optional<int> execution_mode;      // SetSessionExecutionMode
};

// "default", or a comma-separated list of policy=N, level=N, mode=N.
util::Result<FloorOptions> parse_floor_options(const std::string& text);

class FloorEngine {
 public:
  // Loads the three models of `folder` (nemo128, encoder-model,
  // decoder_joint-model) and its vocab.txt.
  static util::Result<FloorEngine> load(const std::filesystem::path& folder, const FloorOptions& options);

  FloorEngine(FloorEngine&&) noexcept;
  FloorEngine& operator=(FloorEngine&&) noexcept;
  ~FloorEngine();

  util::Result<std::string> transcribe(std::span<const float> samples);

 private:
  struct Parts;
  explicit FloorEngine(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace talvero::bench
