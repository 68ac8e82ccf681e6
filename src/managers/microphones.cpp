/*
 * Lists the usable microphones and reports whether the default one can be opened for input. Both
 * work from the audio host's device snapshot: listing refreshes it every time, the status check
 * only after a reported change. The status is inferred from whether the default input
 * configuration can be read and, on failure, from the wording of the error.
 */
#include "managers/microphones.h"

#include <algorithm>
#include <optional>

#include "util/unicode.h"

namespace talvero::managers {

namespace {

util::Json permission_status(bool granted, std::string_view status, util::Json message) {
  return util::Json{{"supported", true}, {"granted", granted}, {"status", status}, {"message", std::move(message)}};
}

}  // namespace

util::Result<std::vector<MicrophoneInfo>> list_input_devices(platform::AudioHost& host,
                                                             platform::AnswerDeadline deadline) {
  // Must come before the default device and the list are read, so that both reflect the refreshed
  // devices.
  host.refresh_devices(deadline);
  std::optional<std::string> default_name;
  if (auto device = host.default_input_device()) {
    if (auto name = device->name()) default_name = name.value();
  }
  auto devices = host.devices();
  if (!devices) return util::fail("Failed to enumerate microphones: " + devices.error());
  std::vector<MicrophoneInfo> list;
  for (const auto& device : devices.value()) {
    auto ranges = device->supported_input_configs();
    if (!ranges || ranges.value().empty()) continue;
    auto name = device->name();
    std::string shown = name ? name.value() : "Unknown microphone";
    // Counts the entries listed so far, so skipped devices leave no gap: if the second of three is
    // skipped, the third gets "1".
    std::string position = std::to_string(list.size());
    // Compares names, and has to run before the name is moved into the entry.
    bool is_default = default_name && *default_name == shown;
    list.push_back({position, position, std::move(shown), is_default});
  }
  return list;
}

util::Json microphone_to_json(const MicrophoneInfo& info) {
  return util::Json{{"id", info.id}, {"index", info.index}, {"name", info.name}, {"isDefault", info.is_default}};
}

util::Json microphone_permission_status(platform::AudioHost& host) {
  if (host.devices_changed()) host.refresh_devices(platform::answer_deadline_from_now());
  auto device = host.default_input_device();
  if (!device)
    return permission_status(false, "missing", kNoMicrophoneText);
  auto config = device->default_input_config();
  if (config) return permission_status(true, "granted", "");
  // Lower-casing makes the match independent of case, so "Permission Denied" counts as denied.
  // Errors with none of these words fall through to "unavailable".
  std::string lower = util::ascii_lower(config.error());
  for (std::string_view word : {"permission", "denied", "access denied", "privacy"}) {
    if (lower.find(word) != std::string::npos)
      return permission_status(false, "denied", kMicrophoneDeniedText);
  }
  return permission_status(false, "unavailable",
                           "The selected microphone is not available right now. Check the input device in your "
                           "desktop's sound settings, then try again. (" +
                               config.error() + ")");
}

}  // namespace talvero::managers
