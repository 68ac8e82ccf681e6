#pragma once
// A key sender for tests: it records what was posted ("open", "press
// Modifier", "click V", "release Modifier", ...; a failed attempt is recorded
// too) and can fail any step with a given text. A test sets how the focused
// window pastes, and can play the focused application's part by reacting to
// a key (the copy shortcut's C, say).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_sender.h"

namespace talvero::platform::fake {

class FakeKeySender final : public KeySender {
 public:
  enum class Step { Open, Press, Click, Release };

  PasteStyle focused_style() override;
  util::Result<std::unique_ptr<KeyEvents>> open() override;

  void set_focused_style(PasteStyle style);
  // Every later attempt of `step` fails with `error_text`; none lets it succeed again.
  void fail(Step step, std::optional<std::string> error_text);
  // Runs `reaction` after each successful click of `key` (none: no reaction).
  void on_click(ShortcutKey key, std::function<void()> reaction);
  std::vector<std::string> posted() const;
  void clear();

  // Shared with the key-event instances it opens.
  struct Log {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::map<Step, std::string> failures;
    std::map<ShortcutKey, std::function<void()>> reactions;
    PasteStyle style = PasteStyle::Standard;
    util::Status record(Step step, std::string entry);
    // The reaction to a click of `key`, if any.
    std::function<void()> reaction(ShortcutKey key);
  };

 private:
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace talvero::platform::fake
