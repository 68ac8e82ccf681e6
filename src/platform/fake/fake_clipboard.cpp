/*
 * Keeps both selections, the switches and the counters behind one mutex, so a test thread can
 * change them while other threads use the Clipboard interface. Interface calls run the thread
 * check first and then take the lock for their own work; the test's setters and getters skip the
 * check. Being absent or refusing writes leaves the stored content in place, so it shows again
 * once the switch is off.
 */
#include "platform/fake/fake_clipboard.h"

#include <utility>

namespace talvero::platform::fake {

// Must be called before the caller locks mutex_, since that mutex is not recursive and is locked
// here too. The check is copied out and run unlocked, so a slow one does not hold up other
// callers. With no check set, nothing is counted.
void FakeClipboard::note_thread() {
  std::function<bool()> check;
  {
    std::lock_guard lock(mutex_);
    check = is_main_thread_;
  }
  if (check && !check()) {
    std::lock_guard lock(mutex_);
    ++off_main_calls_;
  }
}

std::optional<std::string> FakeClipboard::read_text() {
  note_thread();
  std::lock_guard lock(mutex_);
  // Counted before the switches are looked at, so a read that finds nothing counts as well.
  ++reads_;
  if (absent_ || non_text_) return std::nullopt;
  return text_;
}

util::Status FakeClipboard::write_text(const std::string& text) {
  note_thread();
  std::lock_guard lock(mutex_);
  // Absence is tested first, so its text wins when a refusal is set too. Either failure returns
  // before the text, the write record and the owner count are touched.
  if (absent_) return util::fail(std::string(kClipboardNotSupportedText));
  if (refusal_) return util::fail("Unknown error while interacting with the clipboard: " + *refusal_);
  text_ = text;
  non_text_ = false;
  writes_.push_back(text);
  ++owner_changes_;
  return {};
}

std::optional<std::string> FakeClipboard::read_primary_text() {
  note_thread();
  std::lock_guard lock(mutex_);
  ++reads_;
  // non_text_ describes the main selection alone, so it does not hide the primary one.
  if (absent_) return std::nullopt;
  return primary_;
}

util::Status FakeClipboard::write_primary_text(const std::string& text) {
  note_thread();
  std::lock_guard lock(mutex_);
  if (absent_) return util::fail(std::string(kClipboardNotSupportedText));
  if (refusal_) return util::fail("Unknown error while interacting with the clipboard: " + *refusal_);
  primary_ = text;
  // Unlike write_text, this adds nothing to writes_.
  ++owner_changes_;
  return {};
}

void FakeClipboard::when_handed_out(std::function<void()> handed_out) {
  note_thread();
  std::lock_guard lock(mutex_);
  handed_out_ = std::move(handed_out);
}

void FakeClipboard::hand_to_manager() {
  note_thread();
  std::lock_guard lock(mutex_);
  ++handed_to_manager_;
}

void FakeClipboard::hand_out() {
  std::function<void()> handed_out;
  {
    std::lock_guard lock(mutex_);
    // Taking the watcher out under the lock makes it fire at most once per registration, and
    // calling it unlocked lets it register the next one without a deadlock.
    handed_out = std::exchange(handed_out_, nullptr);
  }
  if (handed_out) handed_out();
}

int FakeClipboard::handed_to_manager() const {
  std::lock_guard lock(mutex_);
  return handed_to_manager_;
}

void FakeClipboard::set_primary_text(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  primary_ = std::move(text);
  // Clearing the selection with none counts as an owner change too.
  ++owner_changes_;
}

std::optional<std::string> FakeClipboard::primary_text() const {
  std::lock_guard lock(mutex_);
  return primary_;
}

void FakeClipboard::set_text(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
  non_text_ = false;
  ++owner_changes_;
}

void FakeClipboard::set_non_text() {
  std::lock_guard lock(mutex_);
  text_.reset();
  non_text_ = true;
  ++owner_changes_;
}

void FakeClipboard::set_absent(bool absent) {
  std::lock_guard lock(mutex_);
  absent_ = absent;
}

void FakeClipboard::refuse_writes(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(reason);
}

void FakeClipboard::check_thread(std::function<bool()> is_main_thread) {
  std::lock_guard lock(mutex_);
  is_main_thread_ = std::move(is_main_thread);
}

std::optional<std::string> FakeClipboard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

bool FakeClipboard::holds_non_text() const {
  std::lock_guard lock(mutex_);
  return non_text_;
}

std::vector<std::string> FakeClipboard::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int FakeClipboard::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

int FakeClipboard::owner_changes() const {
  std::lock_guard lock(mutex_);
  return owner_changes_;
}

int FakeClipboard::off_main_calls() const {
  std::lock_guard lock(mutex_);
  return off_main_calls_;
}

}  // namespace talvero::platform::fake
