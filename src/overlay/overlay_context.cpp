/*
 * Guards the two shared values that are not atomics, the last answer and the panel, with a mutex
 * each. Every lock is held only for one copy, assignment or reset, so callers work on their own
 * copy with no lock held. The free functions look the context up in the application and give plain
 * values when there is none.
 */
#include "overlay/overlay_context.h"

namespace talvero::overlay {

std::optional<util::Json> OverlayContext::last_answer() const {
  std::lock_guard lock(answer_mutex_);
  return last_answer_;
}

void OverlayContext::store_last_answer(util::Json payload, std::uint64_t generation) {
  std::lock_guard lock(answer_mutex_);
  last_answer_ = std::move(payload);
  last_answer_generation_ = generation;
}

void OverlayContext::clear_last_answer() {
  std::lock_guard lock(answer_mutex_);
  last_answer_.reset();
}

void OverlayContext::clear_last_answer_of(std::uint64_t generation) {
  std::lock_guard lock(answer_mutex_);
  // A card's late cleanup must not erase a newer card's answer: with generation 7 stored, a call
  // for 5 changes nothing.
  if (last_answer_ && last_answer_generation_ == generation) last_answer_.reset();
}

std::shared_ptr<framework::Window> OverlayContext::panel() const {
  std::lock_guard lock(panel_mutex_);
  return panel_;
}

void OverlayContext::register_panel(std::shared_ptr<framework::Window> panel) {
  std::lock_guard lock(panel_mutex_);
  panel_ = std::move(panel);
}

std::shared_ptr<OverlayContext> overlay_context(const framework::AppHandle& app) {
  if (!app) return nullptr;
  return app.state<OverlayContext>();
}

OverlayMode overlay_mode(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  return context ? context->mode() : OverlayMode::Pill;
}

bool assistant_follow_up(const framework::AppHandle& app) {
  auto context = overlay_context(app);
  return context && context->follow_up();
}

}  // namespace talvero::overlay
