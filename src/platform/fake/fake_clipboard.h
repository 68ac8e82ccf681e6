#pragma once
// A clipboard for tests: it holds a text, content that is not text, or
// nothing; it can refuse writes or be absent altogether, and it counts calls
// made off the thread the test names as the main thread. Its primary
// selection holds a text or nothing, and follows the same switches.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace talvero::platform::fake {

class FakeClipboard final : public Clipboard {
 public:
  std::optional<std::string> read_text() override;
  util::Status write_text(const std::string& text) override;
  std::optional<std::string> read_primary_text() override;
  util::Status write_primary_text(const std::string& text) override;
  void when_handed_out(std::function<void()> handed_out) override;
  void hand_to_manager() override;

  // Another application asks for the text on offer (as a paste does): the
  // watcher hears of it, on the caller's thread.
  void hand_out();
  // How often the clipboard was handed to a clipboard manager.
  int handed_to_manager() const;

  void set_text(std::string text);
  void set_primary_text(std::optional<std::string> text);
  // Content that is not text (an image, say): read_text finds none.
  void set_non_text();
  // No clipboard on this system: reads find nothing, writes fail with
  // kClipboardNotSupportedText.
  void set_absent(bool absent);
  // While set, writes fail with "Unknown error while interacting with the
  // clipboard: {reason}" and change nothing.
  void refuse_writes(std::optional<std::string> reason);
  // Calls for which `is_main_thread` answers false count as off-main calls.
  void check_thread(std::function<bool()> is_main_thread);

  // The test's view, without the switches.
  std::optional<std::string> text() const;
  std::optional<std::string> primary_text() const;
  bool holds_non_text() const;
  std::vector<std::string> writes() const;  // every stored write, in order
  int off_main_calls() const;
  // How often either selection got new content (a write, a set, non-text),
  // as another client watching the owners would see it.
  int owner_changes() const;
  // How often either selection was read through the Clipboard interface.
  int reads() const;

 private:
  void note_thread();

  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  std::optional<std::string> primary_;
  bool non_text_ = false;
  bool absent_ = false;
  std::optional<std::string> refusal_;
  std::function<bool()> is_main_thread_;
  std::vector<std::string> writes_;
  int off_main_calls_ = 0;
  int owner_changes_ = 0;
  int reads_ = 0;
  std::function<void()> handed_out_;
  int handed_to_manager_ = 0;
};

}  // namespace talvero::platform::fake
