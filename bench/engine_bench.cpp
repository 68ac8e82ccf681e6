// The Parakeet engine's own cost on models of realistic compute, generated
// here by make_heavy_models.py into a private temporary folder (they are
// never kept). Each round loads the engine (sessions created, as the first
// dictation after start does), transcribes the 6 s clip once cold and once
// warm, and checks both texts. Figures are medians over the rounds, the first
// round dropped (it also pays loading the runtime library):
// - engine overhead: a warm job's wall time against the time inside the
//   runtime's Run calls of that job;
// - first dictation: loading plus the first job against a warm job.
//
// Usage: engine_bench [ROUNDS] [GFLOP_PER_SECOND_OF_AUDIO]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "speech/parakeet_engine.h"
#include "speech/private_temp_dir.h"
#include "speech/run_program.h"
#include "token_audio.h"
#include "figures.h"

namespace {

using talvero::bench::median;
using talvero::bench::ms;

using namespace talvero::speech;
using Clock = std::chrono::steady_clock;

struct Round {
  double load_ms = 0;
  double cold_job_ms = 0;
  double cold_run_ms = 0;
  double warm_job_ms = 0;
  double warm_run_ms = 0;
  double warm_decoder_run_ms = 0;
  double warm_steps = 0;
};

void row(const char* name, double app, double floor) {
  std::printf("%-34s app %9.1f ms  floor %9.1f ms  ratio %.3fx\n", name, app, floor, floor > 0 ? app / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TALVERO_ONNXRUNTIME_PATH", TALVERO_BENCH_ONNXRUNTIME_LIBRARY, 0);
  const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 11;
  const std::string gflop = argc > 2 ? argv[2] : "12";

  auto folder = PrivateTempDir::create("talvero-engine-bench");
  if (!folder.ok()) {
    std::fprintf(stderr, "temporary folder: %s\n", folder.error().c_str());
    return 1;
  }
  auto made = run_program({"/usr/bin/python3", TALVERO_BENCH_HEAVY_MODELS_SCRIPT, folder.value().path().string(), gflop});
  if (!made.ok() || made.value().exit_status != 0) {
    std::fprintf(stderr, "making the models failed: %s\n",
                 made.ok() ? made.value().standard_error.c_str() : made.error().c_str());
    return 1;
  }
  std::printf("%s", made.value().standard_output.c_str());
  const auto models = folder.value().path() / "parakeet";
  const talvero::bench::TokenClip clip = talvero::bench::six_second_clip();
  std::printf("clip: %.1f s of audio; %d rounds, the first dropped\n", clip.samples.size() / 16000.0, rounds);

  std::vector<Round> figures;
  for (int i = 0; i < rounds; ++i) {
    Round round;
    const auto load_started = Clock::now();
    auto engine = ParakeetEngine::load(models);
    round.load_ms = ms(Clock::now() - load_started);
    if (!engine.ok()) {
      std::fprintf(stderr, "loading: %s\n", engine.error().display().c_str());
      return 1;
    }
    for (bool cold : {true, false}) {
      const auto run_before = engine.value().run_time();
      const auto decoder_before = engine.value().decoder_run_time();
      const auto steps_before = engine.value().decoder_steps();
      const auto started = Clock::now();
      auto text = engine.value().transcribe(clip.samples);
      const double wall = ms(Clock::now() - started);
      if (!text.ok() || text.value() != clip.expected) {
        std::fprintf(stderr, "FAILED: %s\n", text.ok() ? ("decoded \"" + text.value() + "\"").c_str()
                                                        : text.error().display().c_str());
        return 1;
      }
      const double run = ms(engine.value().run_time() - run_before);
      (cold ? round.cold_job_ms : round.warm_job_ms) = wall;
      (cold ? round.cold_run_ms : round.warm_run_ms) = run;
      if (!cold) {
        round.warm_decoder_run_ms = ms(engine.value().decoder_run_time() - decoder_before);
        round.warm_steps = static_cast<double>(engine.value().decoder_steps() - steps_before);
      }
    }
    if (i > 0) figures.push_back(round);
  }

  auto field = [&](double Round::*member) {
    std::vector<double> values;
    for (const Round& round : figures) values.push_back(round.*member);
    return median(values);
  };
  auto sum = [&](double Round::*first, double Round::*second) {
    std::vector<double> values;
    for (const Round& round : figures) values.push_back(round.*first + round.*second);
    return median(values);
  };
  const double warm = field(&Round::warm_job_ms);
  row("engine overhead, warm job vs Run", warm, field(&Round::warm_run_ms));
  row("first dictation vs warm job", sum(&Round::load_ms, &Round::cold_job_ms), warm);
  row("  loading (session creation)", field(&Round::load_ms), warm);
  row("  first job vs warm job", field(&Round::cold_job_ms), warm);
  std::printf("warm job: %.0f decoder steps, decoder Run %.1f ms, encoder and features Run %.1f ms; "
              "%.2f s of compute per s of audio\n",
              field(&Round::warm_steps), field(&Round::warm_decoder_run_ms),
              field(&Round::warm_run_ms) - field(&Round::warm_decoder_run_ms),
              warm / 1000.0 / (clip.samples.size() / 16000.0));
  return 0;
}
