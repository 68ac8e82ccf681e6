#pragma once
// A key sender for tests: it records what was posted ("open", "press
// Modifier", "click V", "release Modifier", ...; a failed attempt is recorded
// too) and can fail any step with a given text.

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

  util::Result<std::unique_ptr<KeyEvents>> open() override;

  // Every later attempt of `step` fails with `error_text`; none lets it succeed again.
  void fail(Step step, std::optional<std::string> error_text);
  std::vector<std::string> posted() const;
  void clear();

  // Shared with the key-event instances it opens.
  struct Log {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::map<Step, std::string> failures;
    util::Status record(Step step, std::string entry);
  };

 private:
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace talvero::platform::fake
