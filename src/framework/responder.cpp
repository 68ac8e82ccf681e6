/*
 * Carries one answer from a command back to its page, whichever thread gives it. The state sits
 * behind a pointer that moves with the responder, so one owner at a time can answer, and
 * destroying or overwriting that owner rejects a call still pending.
 */
#include <cassert>
#include <mutex>

#include "framework/invoke.h"
#include "util/url_text.h"

namespace talvero::framework {

struct Responder::State {
  std::mutex mutex;
  Deliver deliver;
  bool answered = false;

  // Hands the answer on outside the lock; false when one was given already.
  bool answer(bool ok, util::Json value) {
    Deliver target;
    {
      std::lock_guard lock(mutex);
      if (answered) return false;
      answered = true;
      // Taken out under the lock but called after it, so the callback may ask `answered()` without
      // deadlocking.
      target = std::move(deliver);
    }
    if (target) target(ok, std::move(value));
    return true;
  }
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The call held until now is rejected before its state is replaced; State itself answers
    // nothing when it goes.
    if (state_) state_->answer(false, "the command ended without an answer");
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() {
  if (state_) state_->answer(false, "the command ended without an answer");
}

void Responder::resolve(util::Json value) {
  // The answer is given outside the assert, so it still happens when asserts are compiled out.
  [[maybe_unused]] bool first = state_ && state_->answer(true, std::move(value));
  assert(first && "a call is answered once");
}

void Responder::reject(std::string error_text) {
  // Error texts are shown to the user: no address in them keeps its password.
  [[maybe_unused]] bool first = state_ && state_->answer(false, util::without_url_user_info(error_text));
  assert(first && "a call is answered once");
}

bool Responder::answered() const {
  // An empty or moved-from responder has nothing left to answer, so it counts as answered.
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

}  // namespace talvero::framework
