#pragma once
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// Versions handed to other threads are freed by the thread that made them. A replaced version
// can hold a whole document of its own (after a snapshot or a rollback), and freeing one of
// 8 MB takes tens of milliseconds: the reader that happens to drop it last, often the UI,
// must not pay for it.
namespace realtime::document {

template <typename T>
class ReleaseQueue {
 public:
  ReleaseQueue() = default;
  ReleaseQueue(const ReleaseQueue&) = delete;
  ReleaseQueue& operator=(const ReleaseQueue&) = delete;
  // Handles still out free in place from then on.
  ~ReleaseQueue() { close(); }

  // A handle on value for other threads: its last drop, wherever it happens, only queues value
  // for drain(). Copies of the handle share that last drop; value itself is not copied.
  std::shared_ptr<const T> hand_out(std::shared_ptr<const T> value) const {
    if (!value) return value;
    const T* raw = value.get();
    return std::shared_ptr<const T>(raw, Release{state_, std::move(value)});
  }

  // Frees what handles left since the last drain, on the calling thread; how many it took.
  std::size_t drain() {
    std::vector<std::shared_ptr<const T>> taken;
    {
      std::lock_guard lock(state_->mutex);
      taken.swap(state_->queued);
    }
    return taken.size();  // freed here, outside the lock
  }

  // Frees what is queued; a handle dropped later frees its value where it is dropped.
  void close() {
    std::vector<std::shared_ptr<const T>> taken;
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    taken.swap(state_->queued);
  }

  // The value behind a handle of a queue, to watch when it is freed; nothing for any other
  // pointer.
  static std::weak_ptr<const T> behind(const std::shared_ptr<const T>& handle) {
    const Release* release = std::get_deleter<Release>(handle);
    return release != nullptr ? std::weak_ptr<const T>(release->held) : std::weak_ptr<const T>();
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::shared_ptr<const T>> queued;
    bool closed = false;
  };
  struct Release {
    std::shared_ptr<State> state;
    std::shared_ptr<const T> held;
    void operator()(const T*) noexcept {
      std::shared_ptr<const T> value = std::move(held);
      std::lock_guard lock(state->mutex);
      if (state->closed) return;  // value is freed here, after the lock
      try {
        state->queued.push_back(std::move(value));
      } catch (const std::bad_alloc&) {
        // No room to queue it: freed here after all.
      }
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace realtime::document
