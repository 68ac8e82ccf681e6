#pragma once
// What the dictation's paste needs to know before it can take the clipboard,
// gathered on a thread of its own while the recording is still being
// recognised, so that none of it waits on the display between the text and
// the paste: the overlay gives back a focus it took, the focused window's
// paste style is read, and the texts the paste will replace are read from
// their owners on a connection of their own (no nested main loop). A watch
// then tells at the paste whether all of it still holds.

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "pipeline/pipeline_context.h"
#include "platform/key_sender.h"
#include "platform/paste_scout.h"

namespace talvero::pipeline {

struct PreparedPaste {
  platform::PasteStyle style = platform::PasteStyle::Standard;
  std::optional<std::string> clipboard;  // the clipboard's text before the paste
  std::optional<std::string> primary;    // the primary selection's, read only where the window pastes it
};

class PastePreparation {
 public:
  // Starts gathering at once; without a paste scout there is nothing to gather.
  explicit PastePreparation(const PipelineContext& context);
  // Waits for the gathering to end.
  ~PastePreparation();
  PastePreparation(const PastePreparation&) = delete;
  PastePreparation& operator=(const PastePreparation&) = delete;

  // What was gathered (waiting for it if need be), while it still holds;
  // none when nothing could be gathered, or the focus or a selection has
  // changed since.
  std::optional<PreparedPaste> take();

 private:
  struct Gathered {
    std::unique_ptr<platform::PasteWatch> watch;
    PreparedPaste paste;
  };
  std::future<std::optional<Gathered>> gathering_;
};

}  // namespace talvero::pipeline
