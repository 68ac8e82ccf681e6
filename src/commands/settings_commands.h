#pragma once
// The settings commands and the mirror of the dictionary and prompt words on
// the backend.

#include <array>
#include <string>
#include <string_view>

#include "commands/command_context.h"

namespace talvero::commands {

// The cloud model identifiers usable while signed in and online: cloud
// transcription, then AI cleanup.
inline constexpr std::array<std::string_view, 2> kCloudModelIds = {"whisper-large-v3-turbo", "openai/gpt-oss-20b"};

// DELETE "/cloud/all-data" with the bearer token; the answer is not read.
void delete_all_cloud_data(const std::string& token);

// The settings snapshot (with the stored history); never fails.
CommandResult get_settings(CommandContext& context);
// Lays the given top-level keys over the stored settings, applies launch at
// login and the microphone, saves, and mirrors the lists to the backend on
// short detached threads; answers the new snapshot or an error text.
CommandResult update_settings(CommandContext& context);
// {success: true, models: the cloud model identifiers, or [] when cloud
// features are not available}.
CommandResult get_ai_models(CommandContext& context);

}  // namespace talvero::commands
