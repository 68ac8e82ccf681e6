#include "speech/local_transcriber.h"

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "util/guard.h"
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
  auto ran = util::guarded("local-transcriber", work);
  if (!ran) return panic_text(ran.error());
  return std::move(ran).value();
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

constexpr std::string_view kUnavailableText = "Local transcription worker is unavailable.";

void run_local_transcriber(util::Receiver<LocalTranscriptionJob> jobs, EngineLoader loader,
                           std::shared_ptr<const std::atomic<bool>> stopping) {
  // Only this thread sees the slots, so they need no lock.
  EngineSlot parakeet;
  EngineSlot canary;
  // A failure outside the engine guard ends the worker: the job in hand is
  // dropped (its requester sees the reply channel close) and later sends
  // fail because the receiving end is gone.
  (void)util::guarded("local-transcriber", [&] {
    while (std::optional<LocalTranscriptionJob> job = jobs.recv()) {
      if (stopping->load()) {
        job->reply.send(util::fail(std::string(kUnavailableText)));
        continue;
      }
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
  });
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
    worker_ = std::thread(run_local_transcriber, std::move(receiver), std::move(loader),
                          std::shared_ptr<const std::atomic<bool>>(stopping_));
    jobs_ = std::move(sender);
  } catch (const std::system_error&) {
    // No worker: every request fails as unavailable instead of waiting.
  }
}

LocalTranscriber::~LocalTranscriber() {
  stopping_->store(true);
  jobs_.reset();  // the worker's receive ends once the queue is drained
  if (!worker_.joinable()) return;
  // Joining itself would throw; only an exit started by the worker gets here.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
    return;
  }
  worker_.join();
}

TranscriptReply LocalTranscriber::run(LocalTranscriptionJob job) {
  auto [reply_sender, reply_receiver] = util::make_channel<TranscriptReply>();
  job.reply = std::move(reply_sender);
  // Nothing of this object is touched after the send: a caller still waiting
  // for its answer does not hold the closing transcriber open.
  if (!jobs_.send(std::move(job))) return util::fail(std::string(kUnavailableText));
  std::optional<TranscriptReply> reply = reply_receiver.recv();
  if (!reply) return util::fail("Local transcription worker stopped unexpectedly.");
  return std::move(*reply);
}

LocalTranscriber& shared_local_transcriber() {
  // Thread-safe once-only start; the worker is joined among the exit destructors.
  static LocalTranscriber transcriber(default_engine_loader());
  return transcriber;
}

}  // namespace talvero::speech
