#pragma once
// A value behind a mutex that breaks when a holder fails abnormally (throws), so that later users
// get an error instead of a value left half changed.
#include <mutex>
#include <utility>

namespace control {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs fn(T&) under the lock. False, without running fn, when the lock is broken. An exception
  // from fn breaks the lock and propagates.
  template <class F>
  bool with(F&& fn) {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    try {
      std::forward<F>(fn)(value_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
  T value_{};
};

}  // namespace control
