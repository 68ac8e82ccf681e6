// A warm local transcription by the Parakeet engine against the least work
// that gives the same text: ONNX Runtime called directly with its default
// session options on the same models, input and decoding (engine_floor.h).
// The models have realistic compute and are generated here by
// make_heavy_models.py into a private temporary folder (never kept).
//
// Each round runs the app and the floor in processes of their own, in
// alternating order: each loads its three sessions, transcribes the 6 s clip
// once cold and then WARM_JOBS times warm, checks every text and prints its
// times. Figures are medians over the rounds.
//
// Usage: engine_bench [ROUNDS] [GFLOP_PER_SECOND_OF_AUDIO] [--options | --options=A;B...]
// With --options, the floor runs again with each of the session options the
// engine could set, one at a time and combined, against the defaults; with
// --options=..., with the listed sets (each like "policy=5,level=3,mode=0").

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine_floor.h"
#include "figures.h"
#include "speech/parakeet_engine.h"
#include "speech/private_temp_dir.h"
#include "speech/run_program.h"
#include "token_audio.h"

namespace {

using talvero::bench::median;
using talvero::bench::ms;
using namespace talvero::speech;
using Clock = std::chrono::steady_clock;

constexpr int kWarmJobs = 3;

struct Times {
  double load_ms = 0;
  double cold_ms = 0;
  double warm_ms = 0;      // median of the warm jobs
  double warm_cpu_ms = 0;  // CPU time of all the process's threads, median of the warm jobs
};

// CPU time of every thread of the process: the runtime's pools included.
double process_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One process's work: load, one cold job, kWarmJobs warm jobs, every text
// checked. `transcribe` gives the text or an error text.
template <class Engine>
int time_jobs(Engine& engine, double load_ms) {
  const talvero::bench::TokenClip clip = talvero::bench::six_second_clip();
  std::vector<double> warm;
  std::vector<double> warm_cpu;
  double cold = 0;
  for (int job = 0; job <= kWarmJobs; ++job) {
    const double cpu_before = process_cpu_ms();
    const auto started = Clock::now();
    auto text = engine.transcribe(clip.samples);
    const double wall = ms(Clock::now() - started);
    if (job > 0) warm_cpu.push_back(process_cpu_ms() - cpu_before);
    if (!text.ok() || text.value() != clip.expected) {
      std::fprintf(stderr, "FAILED: %s\n", text.ok() ? ("decoded \"" + text.value() + "\"").c_str() : "an error");
      return 1;
    }
    (job == 0 ? cold : warm.emplace_back()) = wall;
  }
  std::printf("%.3f %.3f %.3f %.3f\n", load_ms, cold, median(warm), median(warm_cpu));
  return 0;
}

int child(const std::string& kind, const std::filesystem::path& models, const std::string& options) {
  const auto started = Clock::now();
  if (kind == "app") {
    auto engine = ParakeetEngine::load(models);
    if (!engine.ok()) {
      std::fprintf(stderr, "loading: %s\n", engine.error().display().c_str());
      return 1;
    }
    return time_jobs(engine.value(), ms(Clock::now() - started));
  }
  auto parsed = talvero::bench::parse_floor_options(options);
  if (!parsed.ok()) return std::fprintf(stderr, "%s\n", parsed.error().c_str()), 1;
  auto engine = talvero::bench::FloorEngine::load(models, parsed.value());
  if (!engine.ok()) {
    std::fprintf(stderr, "loading: %s\n", engine.error().c_str());
    return 1;
  }
  return time_jobs(engine.value(), ms(Clock::now() - started));
}

// Runs one child process and reads its times.
bool run_child(const std::string& kind, const std::filesystem::path& models, const std::string& options,
               Times& times) {
  static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto run = run_program({self, "--child", kind, models.string(), options});
  if (!run.ok() || run.value().exit_status != 0) {
    std::fprintf(stderr, "%s (%s): %s\n", kind.c_str(), options.c_str(),
                 run.ok() ? run.value().standard_error.c_str() : run.error().c_str());
    return false;
  }
  std::istringstream(run.value().standard_output) >> times.load_ms >> times.cold_ms >> times.warm_ms >> times.warm_cpu_ms;
  return true;
}

struct Variant {
  std::string label;
  std::string kind;
  std::string options;
  std::vector<Times> rounds;
};

double field(const Variant& variant, double Times::*member) {
  std::vector<double> values;
  for (const Times& times : variant.rounds) values.push_back(times.*member);
  return median(values);
}

double first_dictation(const Variant& variant) {
  std::vector<double> values;
  for (const Times& times : variant.rounds) values.push_back(times.load_ms + times.cold_ms);
  return median(values);
}

// The median of the per-round ratios: each pair ran close together, so a
// change in the machine's load shifts both.
double paired_ratio(const Variant& variant, const Variant& floor, double Times::*member) {
  std::vector<double> ratios;
  for (std::size_t k = 0; k < variant.rounds.size() && k < floor.rounds.size(); ++k) {
    if (floor.rounds[k].*member > 0) ratios.push_back(variant.rounds[k].*member / floor.rounds[k].*member);
  }
  return median(ratios);
}

void row(const char* name, double app, double floor, const char* target, double paired = 0) {
  std::printf("%-48s app %9.1f ms  floor %9.1f ms  ratio %5.2fx", name, app, floor, floor > 0 ? app / floor : 0.0);
  if (paired > 0) std::printf(" (per round %5.2fx)", paired);
  std::printf("  target %s\n", target);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TALVERO_ONNXRUNTIME_PATH", TALVERO_BENCH_ONNXRUNTIME_LIBRARY, 0);
  if (argc == 5 && std::string(argv[1]) == "--child") return child(argv[2], argv[3], argv[4]);

  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> compared;
  if (std::erase(arguments, "--options") > 0) {
    compared = {"policy=5,level=3,mode=1", "policy=5,level=3,mode=0", "mode=1", "level=3", "policy=5"};
  }
  // --options=A;B: the floor with each of these option sets.
  for (auto it = arguments.begin(); it != arguments.end();) {
    if (!it->starts_with("--options=")) {
      ++it;
      continue;
    }
    std::istringstream list(it->substr(10));
    for (std::string options; std::getline(list, options, ';');) compared.push_back(options);
    it = arguments.erase(it);
  }
  const int rounds = !arguments.empty() ? std::max(1, std::atoi(arguments[0].c_str())) : 7;
  const std::string gflop = arguments.size() > 1 ? arguments[1] : "12";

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

  std::vector<Variant> variants{{"app", "app", "-", {}}, {"floor: runtime defaults", "floor", "default", {}}};
  for (const std::string& options : compared) variants.push_back({options, "floor", options, {}});
  std::printf("6 s clip, %d rounds of %zu processes (order rotating), each a load, a cold job and %d warm jobs\n",
              rounds, variants.size(), kWarmJobs);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < variants.size(); ++k) {
      Variant& variant = variants[(k + static_cast<std::size_t>(round)) % variants.size()];
      Times times;
      if (!run_child(variant.kind, models, variant.options, times)) return 1;
      variant.rounds.push_back(times);
    }
  }

  const Variant& app = variants[0];
  const Variant& floor = variants[1];
  row("local engine, warm 6 s job", field(app, &Times::warm_ms), field(floor, &Times::warm_ms), "<= 1.1x",
      paired_ratio(app, floor, &Times::warm_ms));
  row("  CPU time of a warm job (all threads)", field(app, &Times::warm_cpu_ms), field(floor, &Times::warm_cpu_ms),
      "-", paired_ratio(app, floor, &Times::warm_cpu_ms));
  row("first dictation (load + first job)", first_dictation(app), first_dictation(floor), "-");
  row("  loading (three sessions)", field(app, &Times::load_ms), field(floor, &Times::load_ms), "-");
  for (std::size_t k = 2; k < variants.size(); ++k) {
    row(("  floor with " + variants[k].label + ", warm job").c_str(), field(variants[k], &Times::warm_ms),
        field(floor, &Times::warm_ms), "-", paired_ratio(variants[k], floor, &Times::warm_ms));
    row("    its CPU time", field(variants[k], &Times::warm_cpu_ms), field(floor, &Times::warm_cpu_ms), "-",
        paired_ratio(variants[k], floor, &Times::warm_cpu_ms));
  }
  return 0;
}
