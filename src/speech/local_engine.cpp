/*
 * Puts both engines behind one interface, so that the worker can hold either in a slot. Each
 * adapter owns its engine and passes the samples on, and the loader picks the adapter by kind.
 * Load errors pass through unchanged, and no adapter is made for an engine that failed to load.
 */
#include "speech/local_engine.h"

#include "speech/canary_engine.h"
#include "speech/parakeet_engine.h"

namespace talvero::speech {

namespace {

class LocalParakeet final : public LocalEngine {
 public:
  explicit LocalParakeet(ParakeetEngine engine) : engine_(std::move(engine)) {}
  EngineResult<std::string> transcribe(std::span<const float> samples, const std::string&) override {
    return engine_.transcribe(samples);
  }

 private:
  ParakeetEngine engine_;
};

// Passing the same language as source and target asks for a transcript in the spoken language, not
// a translation.
class LocalCanary final : public LocalEngine {
 public:
  explicit LocalCanary(CanaryEngine engine) : engine_(std::move(engine)) {}
  EngineResult<std::string> transcribe(std::span<const float> samples, const std::string& language) override {
    return engine_.transcribe(samples, CanaryOptions{.source_language = language,
                                                     .target_language = language,
                                                     .punctuation = true,
                                                     .token_limit = kCanaryTokenLimit});
  }

 private:
  CanaryEngine engine_;
};

}  // namespace

EngineLoader default_engine_loader() {
  // The function captures nothing, so it can be copied and called repeatedly; each successful call
  // returns a new, independent engine.
  return [](EngineKind kind, const std::filesystem::path& folder) -> EngineResult<std::unique_ptr<LocalEngine>> {
    // Every kind other than Parakeet takes the Canary path, so a new kind needs its own branch
    // here.
    if (kind == EngineKind::Parakeet) {
      auto engine = ParakeetEngine::load(folder);
      if (!engine.ok()) return engine.error();
      // The pointer is converted to the base type first because the result holds a LocalEngine
      // pointer.
      return std::unique_ptr<LocalEngine>(std::make_unique<LocalParakeet>(std::move(engine).value()));
    }
    auto engine = CanaryEngine::load(folder);
    if (!engine.ok()) return engine.error();
    return std::unique_ptr<LocalEngine>(std::make_unique<LocalCanary>(std::move(engine).value()));
  };
}

}  // namespace talvero::speech
