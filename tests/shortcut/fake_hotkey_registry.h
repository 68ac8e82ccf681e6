/*
 * Keeps live hotkeys in a map under ids counted up from next_id, and gives events out first in,
 * first out. The public fields serve as both script and record, with no lock around them.
 */
#pragma once
// A scriptable hotkey registry: records what is registered and unregistered,
// answers with scripted failures, and hands out queued events.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shortcut/hotkey_registry.h"

namespace talvero::shortcut::testing {

class FakeHotkeyRegistry : public HotkeyRegistry {
 public:
  util::Result<hotkeys::HotkeyId> register_hotkey(const hotkeys::Hotkey& hotkey) override {
    // Counted before the scripted failure, so refused attempts count too.
    ++register_calls;
    if (register_error) return util::fail(*register_error);
    hotkeys::HotkeyId id = next_id++;
    registered[id] = hotkey;
    return id;
  }

  util::Status unregister_hotkey(hotkeys::HotkeyId id) override {
    // Recorded even when the call then fails; in that case the hotkey stays in registered. An
    // unknown id is no error here.
    unregistered.push_back(id);
    if (unregister_error) return util::fail(*unregister_error);
    registered.erase(id);
    return {};
  }

  std::optional<Event> try_recv_hotkey_event() override {
    ++try_recv_calls;
    if (events.empty()) return std::nullopt;
    Event event = events.front();
    events.pop_front();
    return event;
  }

  std::map<hotkeys::HotkeyId, hotkeys::Hotkey> registered;
  std::vector<hotkeys::HotkeyId> unregistered;
  std::deque<Event> events;
  std::optional<std::string> register_error;
  std::optional<std::string> unregister_error;
  int register_calls = 0;
  int try_recv_calls = 0;
  hotkeys::HotkeyId next_id = 0;
};

}  // namespace talvero::shortcut::testing
