// Speech engine figures on the synthetic models, per job over JOBS jobs
// (min / median / max): the wall time and the process CPU time of a job,
// the time inside the runtime's Run calls and the engine's own share on
// top, the decoder steps of a job with the wall and decoder Run time per
// step; then the resampling throughput for 48 kHz input. Every job's text
// is checked against the answer the models are built to give: a decode that
// stopped early or went wrong fails the bench instead of looking fast.
//
// Usage: speech_bench [MODELS_FOLDER] [JOBS]
// MODELS_FOLDER holds "parakeet" and "canary" as made by
// tests/support/make_speech_models.py.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "speech/canary_engine.h"
#include "speech/parakeet_engine.h"
#include "speech/resample.h"
#include "token_audio.h"
#include "figures.h"

namespace {

using talvero::bench::ms;

namespace fs = std::filesystem;
using namespace talvero::speech;
using Clock = std::chrono::steady_clock;

// CPU time of every thread of the process (the runtime may use several).
std::chrono::nanoseconds process_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  return {values.front(), values[values.size() / 2], values.back()};
}

// One job's figures.
struct Job {
  double wall_ms = 0;
  double cpu_ms = 0;
  double run_ms = 0;
  double decoder_run_ms = 0;
  std::uint64_t steps = 0;
};

void report(const char* name, const std::vector<Job>& jobs) {
  auto field = [&](auto member) {
    std::vector<double> values;
    for (const Job& job : jobs) values.push_back(static_cast<double>(job.*member));
    return spread(values);
  };
  std::vector<double> wall_per_step;
  std::vector<double> decoder_per_step;
  for (const Job& job : jobs) {
    if (job.steps == 0) continue;
    wall_per_step.push_back(job.wall_ms * 1000.0 / static_cast<double>(job.steps));
    decoder_per_step.push_back(job.decoder_run_ms * 1000.0 / static_cast<double>(job.steps));
  }
  const Spread wall = field(&Job::wall_ms);
  const Spread cpu = field(&Job::cpu_ms);
  const Spread run = field(&Job::run_ms);
  const Spread steps = field(&Job::steps);
  const Spread step_wall = spread(wall_per_step);
  const Spread step_decoder = spread(decoder_per_step);
  std::printf("%s, %zu jobs (min / median / max), text checked\n", name, jobs.size());
  std::printf("  wall            %9.3f / %9.3f / %9.3f ms per job\n", wall.min, wall.median, wall.max);
  std::printf("  CPU             %9.3f / %9.3f / %9.3f ms per job\n", cpu.min, cpu.median, cpu.max);
  std::printf("  inside Run      %9.3f / %9.3f / %9.3f ms per job; engine overhead %.1f%% of Run (medians)\n",
              run.min, run.median, run.max, run.median > 0 ? (wall.median - run.median) / run.median * 100.0 : 0.0);
  std::printf("  decoder steps   %9.0f / %9.0f / %9.0f per job\n", steps.min, steps.median, steps.max);
  std::printf("  per step: wall  %9.3f / %9.3f / %9.3f us; decoder Run %.3f / %.3f / %.3f us\n", step_wall.min,
              step_wall.median, step_wall.max, step_decoder.min, step_decoder.median, step_decoder.max);
}

template <class Engine, class Transcribe>
int bench_engine(const char* name, const Engine& engine, int jobs, const std::string& expected,
                 Transcribe transcribe) {
  auto check = [&](const auto& text) {
    if (!text.ok()) {
      std::fprintf(stderr, "%s: FAILED: %s\n", name, text.error().display().c_str());
      return false;
    }
    if (text.value() != expected) {
      std::fprintf(stderr, "%s: FAILED: decoded \"%s\"\n  expected \"%s\"\n", name, text.value().c_str(),
                   expected.c_str());
      return false;
    }
    return true;
  };
  if (!check(transcribe())) return 1;  // the first run pays one-off set-up inside the runtime
  std::vector<Job> figures;
  for (int i = 0; i < jobs; ++i) {
    const auto run_before = engine.models().run_time();
    const auto decoder_before = engine.models().decoder_run_time();
    const auto steps_before = engine.models().decoder_steps();
    const auto cpu_before = process_cpu_time();
    const auto started = Clock::now();
    auto text = transcribe();
    const auto wall = Clock::now() - started;
    const auto cpu = process_cpu_time() - cpu_before;
    if (!check(text)) return 1;
    figures.push_back({ms(wall), ms(cpu), ms(engine.models().run_time() - run_before),
                       ms(engine.models().decoder_run_time() - decoder_before), engine.models().decoder_steps() - steps_before});
  }
  report(name, figures);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TALVERO_ONNXRUNTIME_PATH", TALVERO_BENCH_ONNXRUNTIME_LIBRARY, 0);
  const fs::path models = argc > 1 ? fs::path(argv[1]) : fs::path(TALVERO_BENCH_MODELS_DIR);
  const int jobs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

  const talvero::bench::TokenClip token_clip = talvero::bench::six_second_clip();
  const std::string& expected = token_clip.expected;
  const std::vector<float>& samples = token_clip.samples;
  std::printf("clip: %zu samples (%.1f s at 16 kHz)\n", samples.size(), samples.size() / 16000.0);

  auto parakeet = ParakeetEngine::load(models / "parakeet");
  if (!parakeet.ok()) {
    std::fprintf(stderr, "parakeet: %s\n", parakeet.error().display().c_str());
    return 1;
  }
  if (bench_engine("parakeet", parakeet.value(), jobs, expected,
                   [&] { return parakeet.value().transcribe(samples); })) {
    return 1;
  }

  auto canary = CanaryEngine::load(models / "canary");
  if (!canary.ok()) {
    std::fprintf(stderr, "canary: %s\n", canary.error().display().c_str());
    return 1;
  }
  const CanaryOptions options{.source_language = "en", .target_language = "en"};
  if (bench_engine("canary", canary.value(), jobs, expected,
                   [&] { return canary.value().transcribe(samples, options); })) {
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
