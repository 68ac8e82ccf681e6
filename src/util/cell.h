#pragma once
// A value behind a mutex of its own, shared between threads. `with` runs a
// function under the lock and answers its result; `get` copies the value out;
// `set` replaces it. The lock is held only inside these calls, and no caller
// holds two cells at once.

#include <mutex>
#include <utility>

namespace talvero::util {

template <class T>
class Cell {
 public:
  explicit Cell(T value = T{}) : value_(std::move(value)) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  // Runs `f` under the lock only when the lock is free at once; false when
  // another holder has it.
  template <class F>
  bool try_with(F&& f) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    std::forward<F>(f)(value_);
    return true;
  }
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace talvero::util
