/*
 * Opens the context's key sender and posts one modifier chord through it, handing back the first
 * refusal as a failed Status. A context without a sender gets the missing-permission text.
 */
#include "pipeline/posted_shortcut.h"

#include <string>

namespace talvero::pipeline {

util::Status post_control_shortcut(const PipelineContext& context, platform::ShortcutKey key,
                                   std::string_view failure_prefix) {
  if (!context.keys) return util::fail(std::string(platform::kNoInputPermissionText));
  auto opened = context.keys->open();
  if (!opened) return util::fail(opened.error());
  platform::KeyEvents& keys = *opened.value();
  if (auto pressed = keys.press(platform::ShortcutKey::Modifier); !pressed) return pressed;
  auto clicked = keys.click(key);
  // Runs before either result is examined, since returning on a refused click would leave Control
  // held down.
  auto released = keys.release(platform::ShortcutKey::Modifier);
  if (!clicked) return util::fail(std::string(failure_prefix) + clicked.error());
  if (!released) return util::fail(std::string(failure_prefix) + released.error());
  return {};
}

}  // namespace talvero::pipeline
