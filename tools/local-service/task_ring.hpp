#pragma once
// A bounded queue of tasks for many producers and many consumers without a lock: each slot
// carries a turn number, and a producer or consumer claims a slot by moving the shared position
// on with one compare-and-swap (the known ring of sequence numbers). Neither side waits for the
// other: a full ring refuses a push, an empty one a pop.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace local_service {

class TaskRing {
 public:
  using Task = std::function<void()>;

  // `capacity` is rounded up to a power of two.
  explicit TaskRing(std::size_t capacity) : mask_(round_up(capacity) - 1) {
    slots_ = std::make_unique<Slot[]>(mask_ + 1);
    for (std::size_t i = 0; i <= mask_; ++i) slots_[i].turn.store(i, std::memory_order_relaxed);
  }

  // False when the ring is full; the task is then left with the caller.
  bool push(Task& task) {
    std::size_t at = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[at & mask_];
      const std::size_t turn = slot.turn.load(std::memory_order_acquire);
      const auto ahead = static_cast<std::ptrdiff_t>(turn - at);
      if (ahead == 0) {
        if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
          slot.task = std::move(task);
          slot.turn.store(at + 1, std::memory_order_release);
          return true;
        }
      } else if (ahead < 0) {
        return false;  // the slot still holds a task a lap behind
      } else {
        at = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // False when no task is ready (a push that claimed its slot but has not filled it yet counts
  // as not ready).
  bool pop(Task& task) {
    std::size_t at = head_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[at & mask_];
      const std::size_t turn = slot.turn.load(std::memory_order_acquire);
      const auto ahead = static_cast<std::ptrdiff_t>(turn - (at + 1));
      if (ahead == 0) {
        if (head_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
          task = std::move(slot.task);
          slot.task = nullptr;
          slot.turn.store(at + mask_ + 1, std::memory_order_release);
          return true;
        }
      } else if (ahead < 0) {
        return false;
      } else {
        at = head_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  static std::size_t round_up(std::size_t n) {
    std::size_t size = 2;
    while (size < n) size *= 2;
    return size;
  }
  struct Slot {
    std::atomic<std::size_t> turn{0};
    Task task;
  };
  // The two positions on lines of their own: producers and consumers move them independently.
  static constexpr std::size_t kLine = 64;
  const std::size_t mask_;
  std::unique_ptr<Slot[]> slots_;
  alignas(kLine) std::atomic<std::size_t> tail_{0};
  alignas(kLine) std::atomic<std::size_t> head_{0};
};

}  // namespace local_service
