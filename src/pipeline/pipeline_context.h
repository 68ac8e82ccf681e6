#pragma once
// What the dictation pipeline, the text insertion and the history reach of
// the application: handed in by the caller (the product wires it in the app
// layer; tests build it from fakes), so the pipeline never looks up the
// application's own state types.

#include <memory>

#include "backend/account_services.h"
#include "backend/session_cells.h"
#include "framework/app_handle.h"
#include "pipeline/insertion/paste_restore.h"
#include "platform/applications.h"
#include "platform/clipboard.h"
#include "platform/key_sender.h"
#include "platform/paste_scout.h"
#include "platform/screen_capture.h"
#include "speech/local_transcriber.h"
#include "store/store_cells.h"
#include "util/sleeper.h"

namespace talvero::pipeline {

struct PipelineContext {
  framework::AppHandle app;  // events, the main thread, the clock, data folders
  std::shared_ptr<store::StoreCells> store;
  std::shared_ptr<backend::SessionCells> session;
  backend::AccountServices account;  // keychain, event sink, clock for account calls
  std::shared_ptr<platform::Clipboard> clipboard;  // none: no clipboard on this system
  std::shared_ptr<platform::KeySender> keys;       // none: keys cannot be posted
  // Reads ahead what a dictation's paste replaces; none: the paste reads it itself.
  std::shared_ptr<platform::PasteScout> paste_scout = nullptr;
  std::shared_ptr<platform::ScreenCapture> screen_capture = nullptr;  // none: the screen cannot be captured
  std::shared_ptr<platform::ApplicationCatalog> applications = nullptr;  // none: no applications are known
  // The application's one pending clipboard restore (a context of its own
  // for a caller that has none to share).
  std::shared_ptr<PasteRestore> paste_restore = std::make_shared<PasteRestore>();
  // On-device recognition; none: the process-wide transcriber with the real engines.
  std::shared_ptr<speech::LocalTranscriber> local_transcriber = nullptr;
  // The assistant flows' fixed waits on the worker (the copy polling, the
  // pause before a capture); tests make them exact.
  util::Sleeper sleep = util::real_sleeper();
};

}  // namespace talvero::pipeline
