#include "pipeline/assistant/selection_copy.h"

#include <chrono>
#include <utility>

#include "pipeline/insertion/posted_shortcut.h"

namespace talvero::pipeline {

namespace {

constexpr int kPolls = 10;
constexpr std::chrono::milliseconds kPollPause{50};
constexpr std::string_view kCopyShortcutFailedPrefix = "Copy shortcut failed: ";

// Clipboard calls belong to the main thread; the worker posts them there and
// waits, which leaves the main loop free to receive the other application's
// answer in between.
std::optional<std::string> read_clipboard(const PipelineContext& context) {
  auto read = context.app.run_on_main_sync([&] { return context.clipboard->read_text(); });
  return read ? read.value() : std::nullopt;
}

util::Status write_clipboard(const PipelineContext& context, const std::string& text) {
  auto written = context.app.run_on_main_sync([&] { return context.clipboard->write_text(text); });
  if (!written) return util::fail(written.error());
  return written.value();
}

class ClipboardGiveBack {
 public:
  ClipboardGiveBack(const PipelineContext& context, std::string text) : context_(context), text_(std::move(text)) {}
  ClipboardGiveBack(const ClipboardGiveBack&) = delete;
  ClipboardGiveBack& operator=(const ClipboardGiveBack&) = delete;
  ~ClipboardGiveBack() { (void)write_clipboard(context_, text_); }

 private:
  const PipelineContext& context_;
  std::string text_;
};

util::Result<std::uint64_t> unix_nanoseconds(const PipelineContext& context) {
  const auto since_epoch = context.app.clock()->wall_now().time_since_epoch();
  if (since_epoch.count() < 0) return util::fail("System time is before the Unix epoch");
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

}  // namespace

std::string selection_marker(std::uint64_t unix_nanoseconds) {
  return "__TALVERO_SELECTION_MARKER_" + std::to_string(unix_nanoseconds) + "__";
}

util::Result<CopiedSelection> copy_selected_text(const PipelineContext& context) {
  if (!context.clipboard) return util::fail(std::string(platform::kClipboardNotSupportedText));
  const platform::PasteStyle style = focused_paste_style(context);
  auto now = unix_nanoseconds(context);
  if (!now) return util::fail(now.error());
  CopiedSelection copied{std::nullopt, selection_marker(now.value())};
  if (style == platform::PasteStyle::PrimarySelection) {
    // Such a terminal has no copy key; what is selected in it is the primary selection.
    auto selected = context.app.run_on_main_sync([&] { return context.clipboard->read_primary_text(); });
    if (selected) copied.last_read = selected.value();
    return copied;
  }
  const std::optional<std::string> saved = read_clipboard(context);
  if (auto written = write_clipboard(context, copied.marker); !written) return util::fail(written.error());

  {
    // From here on the user's text goes back on the clipboard however this
    // block is left (a fault of the key sender included).
    const ClipboardGiveBack give_back{context, saved.value_or(std::string())};
    auto posted = post_shortcut(context, style, Shortcut::Copy, kCopyShortcutFailedPrefix);
    if (!posted) return util::fail(posted.error());
    for (int poll = 0; poll < kPolls; ++poll) {
      context.sleep(kPollPause);
      copied.last_read = read_clipboard(context);
      if (!copied.last_read || *copied.last_read != copied.marker) break;
    }
  }
  return copied;
}

}  // namespace talvero::pipeline
