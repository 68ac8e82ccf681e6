#pragma once
// The values every overlay operation shares: the overlay generation, the
// overlay mode, the assistant follow-up flag, the last answer card shown and
// the panel itself. One instance is managed per application; everything in
// it may be used from any thread without waiting for the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "framework/app_handle.h"
#include "framework/window.h"
#include "util/json.h"

namespace talvero::overlay {

enum class OverlayMode : int {
  Pill = 0,  // a pill is shown (or was last shown), or nothing is
  Card = 1,  // the assistant's answer card is shown
};

class OverlayContext {
 public:
  // Every overlay change takes a new generation; a timer acts only while its
  // generation is still the current one.
  std::uint64_t next_generation() { return generation_.fetch_add(1, std::memory_order_seq_cst) + 1; }
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  bool is_current(std::uint64_t generation) const { return this->generation() == generation; }

  OverlayMode mode() const { return mode_.load(std::memory_order_acquire); }
  void set_mode(OverlayMode mode) { mode_.store(mode, std::memory_order_release); }

  bool follow_up() const { return follow_up_.load(std::memory_order_acquire); }
  void set_follow_up(bool on) { follow_up_.store(on, std::memory_order_release); }

  // The payload of the answer card shown last, until follow-up mode ends,
  // with the generation of the card that stored it.
  std::optional<util::Json> last_answer() const;
  void store_last_answer(util::Json payload, std::uint64_t generation = 0);
  void clear_last_answer();
  // Clears the last answer only while it is still the one stored by the card
  // of `generation`.
  void clear_last_answer_of(std::uint64_t generation);

  // The overlay window once it has been made; it is never destroyed.
  std::shared_ptr<framework::Window> panel() const;
  void register_panel(std::shared_ptr<framework::Window> panel);

 private:
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<OverlayMode> mode_{OverlayMode::Pill};
  std::atomic<bool> follow_up_{false};

  mutable std::mutex answer_mutex_;
  std::optional<util::Json> last_answer_;
  std::uint64_t last_answer_generation_ = 0;

  mutable std::mutex panel_mutex_;
  std::shared_ptr<framework::Window> panel_;
};

// The application's overlay context; none when it is not managed, and then
// every overlay operation does nothing.
std::shared_ptr<OverlayContext> overlay_context(const framework::AppHandle& app);

// What the key listener and the pipeline read (pill and false without a context).
OverlayMode overlay_mode(const framework::AppHandle& app);
bool assistant_follow_up(const framework::AppHandle& app);

}  // namespace talvero::overlay
