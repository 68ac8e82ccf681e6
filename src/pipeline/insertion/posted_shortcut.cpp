/*
 * Maps a window's paste style and the wanted shortcut to a key chord, then posts it through the
 * key sender. Callers read the style first and pass it in, because the text they put on the
 * clipboard can depend on it too.
 */
#include "pipeline/insertion/posted_shortcut.h"

#include <optional>
#include <string>
#include <vector>

#include "overlay/overlay_panel.h"

namespace talvero::pipeline {

namespace {

using platform::PasteStyle;
using platform::ShortcutKey;

struct Chord {
  std::vector<ShortcutKey> held;
  ShortcutKey key;
};

// Copy shares the modifiers of paste and differs only in the key, except in a primary-selection
// window, where no chord exists and the caller fails before a key goes out.
std::optional<Chord> chord_for(PasteStyle style, Shortcut shortcut) {
  const bool paste = shortcut == Shortcut::Paste;
  switch (style) {
    case PasteStyle::Standard:
      return Chord{{ShortcutKey::Modifier}, paste ? ShortcutKey::V : ShortcutKey::C};
    case PasteStyle::Terminal:
      return Chord{{ShortcutKey::Modifier, ShortcutKey::Shift}, paste ? ShortcutKey::V : ShortcutKey::C};
    case PasteStyle::PrimarySelection:
      if (paste) return Chord{{ShortcutKey::Shift}, ShortcutKey::Insert};
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

platform::PasteStyle focused_paste_style(const PipelineContext& context) {
  // This must come before the style is read, or the style could be that of the overlay instead of
  // the target window.
  overlay::return_overlay_focus(context.app);
  return context.keys ? context.keys->focused_style() : PasteStyle::Standard;
}

util::Status post_shortcut(const PipelineContext& context, PasteStyle style, Shortcut shortcut,
                           std::string_view failure_prefix) {
  auto chord = chord_for(style, shortcut);
  if (!chord) return util::fail(std::string(failure_prefix) + "the focused window has no copy key");
  if (!context.keys) return util::fail(std::string(platform::kNoInputPermissionText));
  auto opened = context.keys->open();
  if (!opened) return util::fail(opened.error());
  const platform::ChordOutcome posted = opened.value()->post_chord(chord->held, chord->key);
  if (!posted.press) return posted.press;
  // The key is checked before the release, so when both were refused the error names the key's
  // failure.
  if (!posted.key) return util::fail(std::string(failure_prefix) + posted.key.error());
  if (!posted.release) return util::fail(std::string(failure_prefix) + posted.release.error());
  return {};
}

}  // namespace talvero::pipeline
