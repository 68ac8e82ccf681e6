#include "speech/local_transcriber.h"

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "store/stt_engine.h"
#include "util/log.h"

namespace talvero::speech {

namespace {

namespace fs = std::filesystem;

struct EngineSlot {
  fs::path folder;
  std::unique_ptr<LocalEngine> engine;  // empty slot when null
};

std::string panic_text(std::string_view message) {
  return "Local transcription engine panicked and was unloaded: " + std::string(message);
}

// Runs one piece of engine work. An exception thrown inside it is an
// unexpected failure of the engine ("panic"); its message becomes the error.
template <class Work>
auto run_engine_guarded(Work&& work) -> std::variant<decltype(work()), std::string> {
  try {
    return work();
  } catch (const std::exception& fault) {
    return panic_text(fault.what());
  } catch (...) {
    return panic_text("unknown panic");
  }
}

TranscriptReply run_job(EngineSlot& slot, EngineKind kind, const fs::path& folder,
                        const LocalTranscriptionJob& job, const EngineLoader& loader) {
  if (!slot.engine || !same_folder(slot.folder, folder)) {
    auto loaded = run_engine_guarded([&] { return loader(kind, folder); });
    // A failed load leaves the slot as it was, with any engine it held.
    if (auto* panic = std::get_if<std::string>(&loaded)) return util::fail(*panic);
    auto& result = std::get<0>(loaded);
    if (!result.ok()) return util::fail(result.error().display());
    slot.engine = std::move(result).value();
    slot.folder = folder;
  }
  auto ran = run_engine_guarded([&] { return slot.engine->transcribe(job.samples, job.language); });
  if (auto* panic = std::get_if<std::string>(&ran)) {
    // The engine may be left in any state: drop it so the next job reloads.
    slot.engine.reset();
    slot.folder.clear();
    return util::fail(*panic);
  }
  auto& result = std::get<0>(ran);
  if (!result.ok()) return util::fail(result.error().display());
  return std::move(result).value();
}

void run_local_transcriber(util::Receiver<LocalTranscriptionJob> jobs, EngineLoader loader) {
  // Only this thread sees the slots, so they need no lock.
  EngineSlot parakeet;
  EngineSlot canary;
  try {
    while (std::optional<LocalTranscriptionJob> job = jobs.recv()) {
      util::log_line("[local-transcriber] job started engine=" + job->engine +
                     " samples=" + std::to_string(job->samples.size()));
      const bool is_parakeet = job->engine == store::kParakeetEngine;
      TranscriptReply reply =
          is_parakeet ? run_job(parakeet, EngineKind::Parakeet, job->parakeet_dir, *job, loader)
                      : run_job(canary, EngineKind::Canary, job->canary_dir, *job, loader);
      if (reply.ok()) {
        util::log_line("[local-transcriber] job completed");
      } else {
        util::log_line("[local-transcriber] job failed: " + util::escape_newlines(reply.error()));
      }
      // A requester that is gone no longer wants the result.
      job->reply.send(std::move(reply));
    }
  } catch (...) {
    // A failure outside the engine guard ends the worker: the job in hand is
    // dropped (its requester sees the reply channel close) and later sends
    // fail because the receiving end is gone.
  }
}

std::vector<std::string> folder_components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    std::string text = part.string();
    if (text.empty() || (text == "." && !parts.empty())) continue;
    parts.push_back(std::move(text));
  }
  return parts;
}

}  // namespace

bool same_folder(const fs::path& a, const fs::path& b) { return folder_components(a) == folder_components(b); }

LocalTranscriber::LocalTranscriber(EngineLoader loader) {
  auto [sender, receiver] = util::make_channel<LocalTranscriptionJob>();
  try {
    std::thread(run_local_transcriber, std::move(receiver), std::move(loader)).detach();
    jobs_ = std::move(sender);
  } catch (const std::system_error&) {
    // No worker: every request fails as unavailable instead of waiting.
  }
}

TranscriptReply LocalTranscriber::run(LocalTranscriptionJob job) {
  auto [reply_sender, reply_receiver] = util::make_channel<TranscriptReply>();
  job.reply = std::move(reply_sender);
  util::Sender<LocalTranscriptionJob> jobs = jobs_;
  if (!jobs.send(std::move(job))) return util::fail("Local transcription worker is unavailable.");
  std::optional<TranscriptReply> reply = reply_receiver.recv();
  if (!reply) return util::fail("Local transcription worker stopped unexpectedly.");
  return std::move(*reply);
}

LocalTranscriber& shared_local_transcriber() {
  // Thread-safe once-only start; the worker then lives as long as the process.
  static LocalTranscriber transcriber(default_engine_loader());
  return transcriber;
}

}  // namespace talvero::speech
