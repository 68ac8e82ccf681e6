#include "pipeline/insertion/paste_preparation.h"

#include <exception>

#include "overlay/overlay_panel.h"
#include "util/log.h"

namespace talvero::pipeline {

PastePreparation::PastePreparation(const PipelineContext& context) {
  if (!context.paste_scout) return;
  try {
    gathering_ = std::async(std::launch::async, [&context]() -> std::optional<Gathered> {
      // The overlay gives back the focus first, so the watch starts on the
      // window the paste is meant for.
      overlay::return_overlay_focus(context.app);
      auto watch = context.paste_scout->watch();
      if (!watch) return std::nullopt;
      PreparedPaste paste;
      paste.style = context.keys ? context.keys->focused_style() : platform::PasteStyle::Standard;
      paste.clipboard = watch->read_text(platform::Selection::Clipboard);
      if (paste.style == platform::PasteStyle::PrimarySelection) {
        paste.primary = watch->read_text(platform::Selection::Primary);
      }
      return Gathered{std::move(watch), std::move(paste)};
    });
  } catch (const std::exception&) {
    // No thread to gather on: the paste reads what it needs itself.
  }
}

PastePreparation::~PastePreparation() {
  if (gathering_.valid()) gathering_.wait();
}

std::optional<PreparedPaste> PastePreparation::take() {
  if (!gathering_.valid()) return std::nullopt;
  std::optional<Gathered> gathered;
  try {
    gathered = gathering_.get();
  } catch (const std::exception& error) {
    util::log_line(std::string("Paste preparation failed: ") + error.what());
    return std::nullopt;
  } catch (...) {
    util::log_line("Paste preparation failed");
    return std::nullopt;
  }
  if (!gathered || !gathered->watch->unchanged()) return std::nullopt;
  return std::move(gathered->paste);
}

}  // namespace talvero::pipeline
