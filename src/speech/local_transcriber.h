#pragma once
// The local transcriber: one long-lived worker thread that owns the loaded
// engines and runs transcription jobs one after another.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "speech/local_engine.h"
#include "util/channel.h"
#include "util/result.h"

namespace talvero::speech {

// The job's result: the transcript, or an error text.
using TranscriptReply = util::Result<std::string>;

struct LocalTranscriptionJob {
  util::Sender<TranscriptReply> reply;
  std::string engine;    // store::kParakeetEngine selects Parakeet, anything else Canary
  std::string language;  // Canary's source and target language
  std::vector<float> samples;  // 16 kHz mono, already padded
  std::filesystem::path parakeet_dir;
  std::filesystem::path canary_dir;
};

class LocalTranscriber {
 public:
  // Starts the worker thread. It keeps one slot per engine kind, (folder,
  // engine), and reloads a slot only for another folder or after the engine
  // threw during a run.
  explicit LocalTranscriber(EngineLoader loader);
  // Stops the worker and joins it, so its engines are gone when this returns:
  // the process-wide transcriber goes at exit, and a worker still tearing its
  // engines down then would race the runtime's own exit. Jobs still queued
  // are answered as unavailable without running; a job in progress runs to
  // its end first (an engine run only computes, so the wait is one
  // transcription at most).
  ~LocalTranscriber();
  LocalTranscriber(const LocalTranscriber&) = delete;
  LocalTranscriber& operator=(const LocalTranscriber&) = delete;

  // Sends the job (its reply end is filled in here) and waits for the answer
  // without a time limit.
  TranscriptReply run(LocalTranscriptionJob job);

 private:
  util::Sender<LocalTranscriptionJob> jobs_;  // empty when the thread could not start
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
  std::thread worker_;
};

// The process-wide transcriber with the real engines, started on first use.
LocalTranscriber& shared_local_transcriber();

// Two folders are the same when their components are (a trailing separator,
// repeated separators and inner "." make no difference).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace talvero::speech
