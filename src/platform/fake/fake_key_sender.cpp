/*
 * Records posted steps in a shared Log and lets a test choose which of them fail. open() records
 * itself and hands out a key-event object that shares ownership of the Log, so chords can still be
 * recorded after the sender is gone. Log::record locks the mutex for one step at a time, so
 * entries from chords on different threads can interleave.
 */
#include "platform/fake/fake_key_sender.h"

#include <utility>

namespace talvero::platform::fake {

namespace {

std::string key_name(ShortcutKey key) {
  switch (key) {
    case ShortcutKey::Modifier:
      return "Modifier";
    case ShortcutKey::Shift:
      return "Shift";
    case ShortcutKey::V:
      return "V";
    case ShortcutKey::C:
      return "C";
    case ShortcutKey::Insert:
      return "Insert";
  }
  return "?";
}

class FakeKeyEvents final : public KeyEvents {
 public:
  explicit FakeKeyEvents(std::shared_ptr<FakeKeySender::Log> log) : log_(std::move(log)) {}

  // Holding Modifier and Shift around V records press Modifier, press Shift, click V, release
  // Shift, release Modifier. A failed press ends the chord at once; a failed click skips the
  // reaction but still goes on to the releases.
  ChordOutcome post_chord(std::span<const ShortcutKey> held, ShortcutKey key) override {
    ChordOutcome outcome;
    for (ShortcutKey down : held) {
      outcome.press = log_->record(FakeKeySender::Step::Press, "press " + key_name(down));
      if (!outcome.press) return outcome;
    }
    outcome.key = log_->record(FakeKeySender::Step::Click, "click " + key_name(key));
    // Run outside the log's lock: the reaction may post keys itself.
    if (auto reaction = log_->reaction(key); outcome.key && reaction) reaction();
    for (auto up = held.rbegin(); up != held.rend(); ++up) {
      auto released = log_->record(FakeKeySender::Step::Release, "release " + key_name(*up));
      // Keeps the first release failure: once outcome.release holds an error, later results are
      // dropped, though the remaining keys are still released.
      if (outcome.release) outcome.release = std::move(released);
    }
    return outcome;
  }

 private:
  std::shared_ptr<FakeKeySender::Log> log_;
};

}  // namespace

util::Status FakeKeySender::Log::record(Step step, std::string entry) {
  std::lock_guard lock(mutex);
  // Added before the failure lookup, so a failed attempt shows up in the entries. The failure
  // stays set and hits later attempts of the step as well.
  entries.push_back(std::move(entry));
  if (auto failure = failures.find(step); failure != failures.end()) return util::fail(failure->second);
  return {};
}

std::function<void()> FakeKeySender::Log::reaction(ShortcutKey key) {
  std::lock_guard lock(mutex);
  auto found = reactions.find(key);
  // Returns a copy, so the caller can run it after the lock is gone, even if on_click replaces it
  // meanwhile.
  return found == reactions.end() ? std::function<void()>() : found->second;
}

PasteStyle FakeKeySender::focused_style() {
  std::lock_guard lock(log_->mutex);
  return log_->style;
}

void FakeKeySender::set_focused_style(PasteStyle style) {
  std::lock_guard lock(log_->mutex);
  log_->style = style;
}

util::Result<std::unique_ptr<KeyEvents>> FakeKeySender::open() {
  if (auto opened = log_->record(Step::Open, "open"); !opened) return util::fail(opened.error());
  return std::unique_ptr<KeyEvents>(std::make_unique<FakeKeyEvents>(log_));
}

void FakeKeySender::fail(Step step, std::optional<std::string> error_text) {
  std::lock_guard lock(log_->mutex);
  if (error_text) log_->failures[step] = std::move(*error_text);
  else log_->failures.erase(step);
}

void FakeKeySender::on_click(ShortcutKey key, std::function<void()> reaction) {
  std::lock_guard lock(log_->mutex);
  if (reaction) log_->reactions[key] = std::move(reaction);
  else log_->reactions.erase(key);
}

std::vector<std::string> FakeKeySender::posted() const {
  std::lock_guard lock(log_->mutex);
  return log_->entries;
}

void FakeKeySender::clear() {
  std::lock_guard lock(log_->mutex);
  // Only the record is emptied; failures, reactions and the style stay as set.
  log_->entries.clear();
}

}  // namespace talvero::platform::fake
