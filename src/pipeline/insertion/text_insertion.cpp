#include "pipeline/insertion/text_insertion.h"

#include <chrono>
#include <optional>
#include <utility>

#include "pipeline/insertion/posted_shortcut.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

constexpr std::chrono::milliseconds kRestoreDelay{250};
constexpr std::string_view kPasteShortcutFailedPrefix = "Paste shortcut failed: ";
constexpr std::string_view kCopyFailedPrefix = "Failed to copy text: ";
constexpr std::string_view kTextInsertedMessage = "Text inserted";
constexpr std::string_view kInsertFailedNotice = "Failed to insert text, text is copied to clipboard.";

// Characters that vanish from inserted text without leaving a space.
bool is_dropped_control(char32_t code_point) {
  return code_point == 0x00 || code_point == 0x08 || code_point == 0x0B || code_point == 0x0C;
}

// Control characters (C0, DEL, C1) other than tab: a terminal would act on
// them (ESC starts an escape sequence, a line break runs the command line).
bool is_terminal_control(char32_t code_point) {
  return (code_point < 0x20 && code_point != '\t') || (code_point >= 0x7F && code_point <= 0x9F);
}

util::Status write_clipboard(const PipelineContext& context, const std::string& text) {
  if (!context.clipboard) return util::fail(std::string(platform::kClipboardNotSupportedText));
  auto written = context.clipboard->write_text(text);
  // Whatever a pending restore guarded has been replaced by us.
  if (written) context.paste_restore->cancel();
  return written;
}

// What a paste replaced: the texts to bring back afterwards (none: nothing
// to bring back).
struct Replaced {
  std::optional<std::string> clipboard;
  std::optional<std::string> primary;
};

// The clipboard half of a paste, on the main thread: puts `text` on the
// clipboard, and on the primary selection too where that is what the
// focused window pastes. The replaced texts come from `prepared` when the
// paste was prepared, else they are read here.
util::Result<Replaced> swap_in(const PipelineContext& context, const std::string& text, platform::PasteStyle style,
                               const std::optional<PreparedPaste>& prepared) {
  if (!context.clipboard) return util::fail(std::string(platform::kClipboardNotSupportedText));
  // The read may run a nested main loop; the pending restore is looked at
  // only after it, so a restore that ran meanwhile is seen as done.
  std::optional<std::string> current = prepared ? prepared->clipboard : context.clipboard->read_text();
  Replaced replaced{context.paste_restore->saved_text_for(std::move(current)), std::nullopt};
  if (auto written = write_clipboard(context, text); !written) return util::fail(written.error());
  if (style == platform::PasteStyle::PrimarySelection) {
    replaced.primary = prepared ? prepared->primary : context.clipboard->read_primary_text();
    if (auto written = context.clipboard->write_primary_text(text); !written) return util::fail(written.error());
  }
  return replaced;
}

// On the main thread: brings the replaced texts back after the delay, each
// only while its selection still holds exactly `pasted`, the clipboard's
// also only when no later write took over.
void schedule_restore(const PipelineContext& context, std::string pasted, Replaced replaced) {
  std::optional<std::uint64_t> ticket;
  if (replaced.clipboard) ticket = context.paste_restore->arm({pasted, std::move(*replaced.clipboard)});
  // The timer holds the clipboard and the restore, never the application.
  (void)context.app.run_on_main_after(
      kRestoreDelay, [clipboard = context.clipboard, restore = context.paste_restore, ticket,
                      pasted = std::move(pasted), primary = std::move(replaced.primary)] {
        if (auto pending = ticket ? restore->take(*ticket) : std::nullopt) {
          auto current = clipboard->read_text();
          if (current && *current == pending->pasted) (void)clipboard->write_text(pending->saved);
        }
        if (primary && clipboard->read_primary_text() == pasted) (void)clipboard->write_primary_text(*primary);
      });
}

// Copies `text` after a failed paste; the notice goes out only when the copy
// worked (the main window plays its completion cue on it).
Json copy_after_failed_paste(const PipelineContext& context, const std::string& text) {
  Json copied = copy_text_to_clipboard(context, text);
  if (copied.value("success", false)) {
    (void)context.app.emit(util::events::kTextCopiedToClipboard, Json{{"message", kInsertFailedNotice}});
  }
  return copied;
}

// The paste, with what was gathered beforehand or, without it, reading the
// focused window's style and the replaced texts now.
util::Status paste_prepared(const PipelineContext& context, const std::string& text,
                            const std::optional<PreparedPaste>& prepared) {
  if (text.empty()) return {};
  const platform::PasteStyle style = prepared ? prepared->style : focused_paste_style(context);
  const std::string pasted = style == platform::PasteStyle::Standard ? text : strip_terminal_controls(text);
  if (pasted.empty()) return {};
  auto swapped = context.app.run_on_main_sync([&] { return swap_in(context, pasted, style, prepared); });
  if (!swapped) return util::fail(swapped.error());
  if (!swapped.value()) return util::fail(swapped.value().error());

  auto posted = post_shortcut(context, style, Shortcut::Paste, kPasteShortcutFailedPrefix);
  if (!posted) return posted;

  Replaced& replaced = swapped.value().value();
  if (replaced.clipboard || replaced.primary) {
    (void)context.app.run_on_main_sync([&] { schedule_restore(context, pasted, std::move(replaced)); });
  }
  return {};
}

}  // namespace

std::string normalize_insert_text(std::string_view text) {
  const std::string trimmed = util::trim_white_space(text);
  std::string out;
  bool gap = false;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const util::Utf8Char c = util::decode_utf8_char(trimmed, pos);
    const std::string_view bytes = std::string_view(trimmed).substr(pos, c.length);
    pos += c.length;
    if (c.valid && is_dropped_control(c.code_point)) continue;
    if (c.valid && util::is_white_space(c.code_point)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(bytes);
  }
  return out;
}

std::string strip_terminal_controls(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Utf8Char c = util::decode_utf8_char(text, pos);
    if (!c.valid || !is_terminal_control(c.code_point)) out.append(text.substr(pos, c.length));
    pos += c.length;
  }
  return out;
}

util::Status paste_text(const PipelineContext& context, const std::string& text) {
  return paste_prepared(context, text, std::nullopt);
}

util::Status set_pasteboard_text(const PipelineContext& context, const std::string& text) {
  auto written = context.app.run_on_main_sync([&] { return write_clipboard(context, text); });
  if (!written) return util::fail(written.error());
  return written.value();
}

Json copy_text_to_clipboard(const PipelineContext& context, const std::string& text) {
  if (auto written = set_pasteboard_text(context, text); !written) {
    const std::string message = std::string(kCopyFailedPrefix) + written.error();
    (void)context.app.emit(util::events::kProcessingError, Json(message));
    return Json{{"success", false}, {"message", message}};
  }
  const std::string message = std::to_string(util::count_chars(text)) + " characters copied";
  (void)context.app.emit(util::events::kTextCopiedToClipboard, Json{{"message", message}});
  return Json{{"success", true}};
}

Json insert_text_with_fallback(const PipelineContext& context, const std::string& text) {
  return insert_text_reporting_fallback(context, text).answer;
}

Insertion insert_text_reporting_fallback(const PipelineContext& context, const std::string& text) {
  auto pasted = paste_text(context, normalize_insert_text(text));
  if (pasted) {
    (void)context.app.emit(util::events::kTextInserted, nullptr);
    return {InsertedBy::Paste, Json{{"success", true}, {"message", kTextInsertedMessage}}};
  }
  // The text as given, not normalised: what the caller asked to insert.
  Json copied = copy_after_failed_paste(context, text);
  if (!copied.value("success", false)) return {InsertedBy::Nothing, std::move(copied)};
  return {InsertedBy::Clipboard,
          Json{{"success", false}, {"message", std::string(kInsertFailedNotice) + " (" + pasted.error() + ")"}}};
}

void insert_pipeline_text(const PipelineContext& context, const std::string& final_text,
                          PastePreparation* prepared) {
  std::string text = normalize_insert_text(final_text);
  // Dictated text is followed by one space, so the next dictation can follow on.
  if (!text.empty()) text += ' ';
  if (paste_prepared(context, text, prepared ? prepared->take() : std::nullopt)) {
    (void)context.app.emit(util::events::kTextInserted, nullptr);
    return;
  }
  (void)copy_after_failed_paste(context, text);
}

}  // namespace talvero::pipeline
