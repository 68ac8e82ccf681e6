#pragma once
// What the local worker holds in an engine slot, and how it loads one.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "speech/engine_error.h"

namespace talvero::speech {

enum class EngineKind { Parakeet, Canary };

class LocalEngine {
 public:
  virtual ~LocalEngine() = default;
  // 16 kHz mono samples and the job's language (Parakeet ignores it).
  virtual EngineResult<std::string> transcribe(std::span<const float> samples, const std::string& language) = 0;
};

using EngineLoader =
    std::function<EngineResult<std::unique_ptr<LocalEngine>>(EngineKind kind, const std::filesystem::path& folder)>;

// Loads the real engines. Canary runs with the language as source and target,
// punctuation on, and the full token limit.
EngineLoader default_engine_loader();

}  // namespace talvero::speech
