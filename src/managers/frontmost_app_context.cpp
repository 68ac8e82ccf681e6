/*
 * Asks the platform provider for the frontmost application, then trims and shortens its name and
 * window title, answering none only when neither has text left.
 */
#include "managers/frontmost_app_context.h"

#include "util/unicode.h"

namespace talvero::managers {

std::optional<std::string> truncate_app_name(std::string_view text) {
  std::string trimmed = util::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  std::size_t pos = 0;
  // Counts decoded characters but advances in bytes, so the cut falls between characters: 300
  // two-byte letters are cut at byte 480.
  for (std::size_t chars = 0; pos < trimmed.size() && chars < kAppNameMaxChars; ++chars)
    pos += util::decode_utf8_char(trimmed, pos).length;
  trimmed.resize(pos);
  return trimmed;
}

std::optional<FrontAppContext> get_frontmost_app_context(platform::FrontmostAppProvider* provider) {
  if (!provider) return std::nullopt;
  auto app = provider->query();
  if (!app) return std::nullopt;
  FrontAppContext context;
  if (app->app_name) context.app_name = truncate_app_name(*app->app_name);
  if (app->window_title) context.window_title = truncate_app_name(*app->window_title);
  if (!context.app_name && !context.window_title) return std::nullopt;
  return context;
}

}  // namespace talvero::managers
