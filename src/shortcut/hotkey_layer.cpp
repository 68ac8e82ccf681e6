/*
 * Adapts the hotkey layer's manager to the registry interface that the shortcut manager works
 * with. start_hotkey_layer creates the manager and, once that has succeeded, hands it to an
 * adapter that owns it from then on. The registry calls are passed straight through, and the
 * layer's typed errors become their display text on the way out.
 */
#include "shortcut/hotkey_layer.h"

#include <utility>

#include "hotkeys/hotkey_manager.h"

namespace talvero::shortcut {

namespace {

class HotkeyLayerRegistry final : public HotkeyRegistry {
 public:
  explicit HotkeyLayerRegistry(std::unique_ptr<hotkeys::HotkeyManager> manager) : manager_(std::move(manager)) {}

  util::Result<hotkeys::HotkeyId> register_hotkey(const hotkeys::Hotkey& hotkey) override {
    auto id = manager_->register_hotkey(hotkey);
    if (!id) return util::fail(hotkeys::hotkey_error_display(id.error()));
    return id.value();
  }

  util::Status unregister_hotkey(hotkeys::HotkeyId id) override {
    auto removed = manager_->unregister_hotkey(id);
    if (!removed) return util::fail(hotkeys::hotkey_error_display(removed.error()));
    return {};
  }

  std::optional<Event> try_recv_hotkey_event() override {
    auto event = manager_->try_recv_hotkey_event();
    if (!event) return std::nullopt;
    // Any state other than Pressed counts as a release, since the registry's event carries just a
    // bool.
    return Event{event->id, event->state == hotkeys::HotkeyState::Pressed};
  }

 private:
  std::unique_ptr<hotkeys::HotkeyManager> manager_;
};

}  // namespace

util::Result<std::unique_ptr<HotkeyRegistry>> start_hotkey_layer(
    std::shared_ptr<platform::KeySource> source, std::shared_ptr<platform::AccessibilityTrust> trust,
    std::function<void()> on_events) {
  auto manager = hotkeys::HotkeyManager::create(std::move(source), std::move(trust), std::move(on_events));
  if (!manager) return util::fail(hotkeys::hotkey_error_display(manager.error()));
  return std::unique_ptr<HotkeyRegistry>(std::make_unique<HotkeyLayerRegistry>(std::move(manager.value())));
}

}  // namespace talvero::shortcut
