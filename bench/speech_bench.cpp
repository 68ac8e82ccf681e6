// Speech engine figures on the synthetic models: wall time per job, the time
// spent inside the runtime's Run calls, the engine's own share on top, and
// the resampling throughput for 48 kHz input.
//
// Usage: speech_bench [MODELS_FOLDER] [JOBS]
// MODELS_FOLDER holds "parakeet" and "canary" as made by
// tests/support/make_speech_models.py.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "speech/canary_engine.h"
#include "speech/parakeet_engine.h"
#include "speech/resample.h"

namespace {

namespace fs = std::filesystem;
using namespace talvero::speech;
using Clock = std::chrono::steady_clock;

double ms(std::chrono::nanoseconds duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The synthetic models' audio code: id k as 0.1 s at amplitude k/100, then
// 0.1 s of silence.
std::vector<float> clip(const std::vector<int>& ids) {
  std::vector<float> samples;
  for (int id : ids) {
    samples.insert(samples.end(), 1600, static_cast<float>(id) / 100.0f);
    samples.insert(samples.end(), 1600, 0.0f);
  }
  return samples;
}

void report(const char* name, int jobs, std::chrono::nanoseconds wall, std::chrono::nanoseconds inside) {
  const double per_job = ms(wall) / jobs;
  const double run_per_job = ms(inside) / jobs;
  std::printf("%-9s %4d jobs  wall %8.3f ms/job  Run %8.3f ms/job  engine overhead %6.1f%%\n", name, jobs, per_job,
              run_per_job, run_per_job > 0 ? (per_job - run_per_job) / run_per_job * 100.0 : 0.0);
}

template <class Engine, class Transcribe>
int bench_engine(const char* name, const Engine& engine, int jobs, Transcribe transcribe) {
  auto warm = transcribe();  // first run pays one-off set-up inside the runtime
  if (!warm.ok()) {
    std::fprintf(stderr, "%s: %s\n", name, warm.error().display().c_str());
    return 1;
  }
  const auto run_before = engine.run_time();
  const auto started = Clock::now();
  for (int i = 0; i < jobs; ++i) {
    if (!transcribe().ok()) return 1;
  }
  report(name, jobs, Clock::now() - started, engine.run_time() - run_before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TALVERO_ONNXRUNTIME_PATH", TALVERO_BENCH_ONNXRUNTIME_LIBRARY, 0);
  const fs::path models = argc > 1 ? fs::path(argv[1]) : fs::path(TALVERO_BENCH_MODELS_DIR);
  const int jobs = argc > 2 ? std::atoi(argv[2]) : 50;

  std::vector<int> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(1 + i % 6);  // 6 s of speech-like blocks
  std::vector<float> samples = clip(ids);
  std::printf("clip: %zu samples (%.1f s at 16 kHz)\n", samples.size(), samples.size() / 16000.0);

  auto parakeet = ParakeetEngine::load(models / "parakeet");
  if (!parakeet.ok()) {
    std::fprintf(stderr, "parakeet: %s\n", parakeet.error().display().c_str());
    return 1;
  }
  if (bench_engine("parakeet", parakeet.value(), jobs, [&] { return parakeet.value().transcribe(samples); })) {
    return 1;
  }

  auto canary = CanaryEngine::load(models / "canary");
  if (!canary.ok()) {
    std::fprintf(stderr, "canary: %s\n", canary.error().display().c_str());
    return 1;
  }
  const CanaryOptions options{.source_language = "en", .target_language = "en"};
  if (bench_engine("canary", canary.value(), jobs, [&] { return canary.value().transcribe(samples, options); })) {
    return 1;
  }

  std::vector<float> input(48000 * 10);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 97) / 97.0f;
  const int rounds = 20;
  std::size_t produced = 0;
  const auto started = Clock::now();
  for (int i = 0; i < rounds; ++i) produced += resample_to_16k(input, 48000).size();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("resample 48 kHz -> 16 kHz: %.1f M input samples/s (%zu outputs)\n",
              input.size() * rounds / seconds / 1e6, produced);
  return 0;
}
