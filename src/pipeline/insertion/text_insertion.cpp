#include "pipeline/insertion/text_insertion.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "pipeline/insertion/posted_shortcut.h"
#include "util/page_events.h"
#include "util/unicode.h"

namespace talvero::pipeline {

using util::Json;

namespace {

// The focused application may take the pasted text a while after the chord
// (a slow one, seconds): the user's text comes back only once it has been
// handed the pasted one, and a moment later (a large text is still on its
// way), or after the bound when it never asks.
constexpr std::chrono::milliseconds kSettleAfterHandOut{100};
constexpr std::chrono::milliseconds kRestoreBound{3000};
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

using platform::Selection;

util::Status write_clipboard(const PipelineContext& context, const std::string& text) {
  if (!context.clipboard) return util::fail(std::string(platform::kClipboardNotSupportedText));
  auto written = context.clipboard->write_text(text);
  // Whatever a pending restore guarded has been replaced by us.
  if (written) context.paste_restore->cancel(Selection::Clipboard);
  return written;
}

// The restore of what one paste replaced: its tickets, and whether its
// chord is on its way (set by the posting thread just before it posts).
struct ArmedRestore {
  std::optional<std::uint64_t> clipboard;
  std::optional<std::uint64_t> primary;
  std::shared_ptr<std::atomic<bool>> chord_sent = std::make_shared<std::atomic<bool>>(false);
};

// On the main thread: brings back what the paste under `armed` replaced,
// each selection only while it still holds exactly the pasted text and no
// later paste or write took over. Does nothing the second time.
void restore_now(platform::Clipboard& clipboard, PasteRestore& restore, const ArmedRestore& armed) {
  if (auto pending = armed.clipboard ? restore.take(Selection::Clipboard, *armed.clipboard) : std::nullopt) {
    if (clipboard.read_text() == pending->pasted) (void)clipboard.write_text(pending->saved);
  }
  if (auto pending = armed.primary ? restore.take(Selection::Primary, *armed.primary) : std::nullopt) {
    if (clipboard.read_primary_text() == pending->pasted) (void)clipboard.write_primary_text(pending->saved);
  }
}

// On the main thread, before the chord: arms the restore of the replaced
// texts, and has it run once the focused application has been handed the
// pasted text and has had a moment to use it. Only a request after the
// chord went out counts: a clipboard manager that copies every new text
// asks as soon as the text is offered.
ArmedRestore arm_restore(const PipelineContext& context, const std::string& pasted,
                         std::optional<std::string> clipboard, std::optional<std::string> primary) {
  ArmedRestore armed;
  if (clipboard) armed.clipboard = context.paste_restore->arm(Selection::Clipboard, {pasted, std::move(*clipboard)});
  if (primary) armed.primary = context.paste_restore->arm(Selection::Primary, {pasted, std::move(*primary)});
  if (!armed.clipboard && !armed.primary) return armed;
  // The clipboard keeps this watcher: it holds the clipboard and the
  // application weakly, never the other way round.
  context.clipboard->when_handed_out([app = context.app.weak(), clipboard = std::weak_ptr(context.clipboard),
                                      restore = context.paste_restore, armed] {
    if (!armed.chord_sent->load()) return;
    auto handle = app.lock();
    auto owner = clipboard.lock();
    if (!handle || !owner) return;
    (void)handle.run_on_main_after(kSettleAfterHandOut,
                                   [owner, restore, armed] { restore_now(*owner, *restore, armed); });
  });
  return armed;
}

// After the chord: the restore runs at the latest after the bound, for an
// application that never asks for the text. The timer holds the clipboard
// and the restore, never the application.
void bound_restore(const PipelineContext& context, const ArmedRestore& armed) {
  if (!armed.clipboard && !armed.primary) return;
  (void)context.app.run_on_main_after(
      kRestoreBound, [clipboard = context.clipboard, restore = context.paste_restore, armed] {
        restore_now(*clipboard, *restore, armed);
      });
}

// The clipboard half of a paste, on the main thread: puts `text` on the
// clipboard, and on the primary selection too where that is what the
// focused window pastes, and arms the restore of what they held. The
// replaced texts come from `prepared` when the paste was prepared, else
// they are read here.
util::Result<ArmedRestore> swap_in(const PipelineContext& context, const std::string& text,
                                   platform::PasteStyle style, const std::optional<PreparedPaste>& prepared) {
  if (!context.clipboard) return util::fail(std::string(platform::kClipboardNotSupportedText));
  // The read may run a nested main loop; the pending restore is looked at
  // only after it, so a restore that ran meanwhile is seen as done.
  std::optional<std::string> current = prepared ? prepared->clipboard : context.clipboard->read_text();
  auto clipboard = context.paste_restore->saved_text_for(Selection::Clipboard, std::move(current));
  if (auto written = write_clipboard(context, text); !written) return util::fail(written.error());
  std::optional<std::string> primary;
  if (style == platform::PasteStyle::PrimarySelection) {
    std::optional<std::string> selected = prepared ? prepared->primary : context.clipboard->read_primary_text();
    primary = context.paste_restore->saved_text_for(Selection::Primary, std::move(selected));
    if (auto written = context.clipboard->write_primary_text(text); !written) return util::fail(written.error());
    context.paste_restore->cancel(Selection::Primary);
  }
  return arm_restore(context, text, std::move(clipboard), std::move(primary));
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
// `after_posted` runs right after the chord is posted.
util::Status paste_prepared(const PipelineContext& context, const std::string& text,
                            const std::optional<PreparedPaste>& prepared,
                            const std::function<void()>& after_posted = {}) {
  if (text.empty()) return {};
  const platform::PasteStyle style = prepared ? prepared->style : focused_paste_style(context);
  const std::string pasted = style == platform::PasteStyle::Standard ? text : strip_terminal_controls(text);
  if (pasted.empty()) return {};
  auto swapped = context.app.run_on_main_sync([&] { return swap_in(context, pasted, style, prepared); });
  if (!swapped) return util::fail(swapped.error());
  if (!swapped.value()) return util::fail(swapped.value().error());

  const ArmedRestore& armed = swapped.value().value();
  // The application may ask for the text before the chord's last key is out.
  armed.chord_sent->store(true);
  auto posted = post_shortcut(context, style, Shortcut::Paste, kPasteShortcutFailedPrefix);
  if (!posted) return posted;
  bound_restore(context, armed);
  if (after_posted) after_posted();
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

void restore_before_exit(platform::Clipboard& clipboard, PasteRestore& restore) {
  if (auto pending = restore.take_any(Selection::Clipboard)) {
    if (clipboard.read_text() == pending->pasted) (void)clipboard.write_text(pending->saved);
  }
  if (auto pending = restore.take_any(Selection::Primary)) {
    if (clipboard.read_primary_text() == pending->pasted) (void)clipboard.write_primary_text(pending->saved);
  }
  clipboard.hand_to_manager();
}

void insert_pipeline_text(const PipelineContext& context, const std::string& final_text, PastePreparation* prepared,
                          const std::function<void()>& before_events) {
  std::string text = normalize_insert_text(final_text);
  // Dictated text is followed by one space, so the next dictation can follow on.
  if (!text.empty()) text += ' ';
  bool told = false;
  const auto tell = [&] {
    if (told || !before_events) return;
    told = true;
    before_events();
  };
  const bool pasted = paste_prepared(context, text, prepared ? prepared->take() : std::nullopt, tell).ok();
  tell();
  if (pasted) {
    (void)context.app.emit(util::events::kTextInserted, nullptr);
    return;
  }
  (void)copy_after_failed_paste(context, text);
}

}  // namespace talvero::pipeline
