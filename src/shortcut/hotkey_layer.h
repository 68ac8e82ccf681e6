#pragma once
// The hotkey layer's manager seen as the shortcut manager's registry.

#include <functional>
#include <memory>

#include "platform/accessibility_trust.h"
#include "platform/key_source.h"
#include "shortcut/hotkey_registry.h"
#include "util/result.h"

namespace talvero::shortcut {

// Creates the hotkey layer's manager on the key source; fails with the
// layer's error text (untrusted, or no tap). `on_events` is called whenever
// the layer has queued presses or releases.
util::Result<std::unique_ptr<HotkeyRegistry>> start_hotkey_layer(
    std::shared_ptr<platform::KeySource> source, std::shared_ptr<platform::AccessibilityTrust> trust,
    std::function<void()> on_events = {});

}  // namespace talvero::shortcut
