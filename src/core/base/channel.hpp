#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Queues between the core's threads. Both types are handles: copies share one queue or slot, so
// a producer and a consumer each keep a copy.
namespace base {

// A bounded first-in first-out queue for any number of producers and consumers. Closing it
// refuses further sends and wakes every waiter; values already queued are still received.
template <class T>
class Channel {
 public:
  // A capacity of 0 is taken as 1.
  explicit Channel(std::size_t capacity) : state_(std::make_shared<State>(capacity)) {}
  // A channel whose sends never wait for room.
  static Channel unbounded() { return Channel(std::numeric_limits<std::size_t>::max()); }

  // Queues the value unless the channel is full or closed; never blocks. On false the value is
  // dropped.
  bool try_send(T value) {
    std::unique_lock lock(state_->mutex);
    if (state_->closed || state_->queue.size() >= state_->capacity) return false;
    push(lock, std::move(value));
    return true;
  }

  // Waits while the channel is full; false (value dropped) when it is or becomes closed.
  bool send(T value) {
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] { return state_->closed || has_room(); });
    if (state_->closed) return false;
    push(lock, std::move(value));
    return true;
  }

  // As send, waiting at most `timeout` for room; false (value dropped) on time-out or close.
  template <class Rep, class Period>
  bool send_for(T value, std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->not_full.wait_for(lock, timeout, [&] { return state_->closed || has_room(); }) ||
        state_->closed) {
      return false;
    }
    push(lock, std::move(value));
    return true;
  }

  // The oldest value, waiting at most `timeout` for one; nothing on time-out, or at once when
  // the channel is closed and empty.
  template <class Rep, class Period>
  std::optional<T> receive(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->not_empty.wait_for(lock, timeout,
                                    [&] { return state_->closed || !state_->queue.empty(); })) {
      return std::nullopt;
    }
    return pop(lock);
  }

  // Waits without limit; nothing only when the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return state_->closed || !state_->queue.empty(); });
    return pop(lock);
  }

  std::optional<T> try_receive() {
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

  void close() {
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->not_full.notify_all();
    state_->not_empty.notify_all();
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }
  // Closed with nothing left to receive: a consumer can stop.
  bool is_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed && state_->queue.empty();
  }
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }
  std::size_t capacity() const { return state_->capacity; }

 private:
  struct State {
    explicit State(std::size_t c) : capacity(c == 0 ? 1 : c) {}
    const std::size_t capacity;
    mutable std::mutex mutex;
    std::condition_variable not_full;
    std::condition_variable not_empty;
    std::deque<T> queue;
    bool closed = false;
  };

  bool has_room() const { return state_->queue.size() < state_->capacity; }

  void push(std::unique_lock<std::mutex>& lock, T value) {
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
  }

  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return value;
  }

  std::shared_ptr<State> state_;
};

// A reply that is given at most once and waited for by the asker. The replying side calls close()
// when it gives up without a value, or holds a Sender, which does so when it is dropped, so that
// the asker stops waiting at once.
template <class T>
class OneShot {
  struct State;  // declared ahead: Sender names it before its definition below

 public:
  OneShot() : state_(std::make_shared<State>()) {}

  // The replying end as a move-only value: dropping it without a reply closes the slot.
  class Sender {
   public:
    explicit Sender(const OneShot& slot) : state_(slot.state_) {}
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        abandon();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { abandon(); }

    // False when the slot already has a reply or was closed.
    bool send(T value) {
      if (!state_) return false;
      const bool sent = state_->set(std::move(value));
      state_.reset();
      return sent;
    }

   private:
    void abandon() {
      if (state_) state_->close();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };
  Sender sender() const { return Sender(*this); }

  // Stores the reply and wakes the waiters; false when a reply was already given or the slot
  // was closed (the value is then dropped).
  bool set(T value) { return state_->set(std::move(value)); }

  // Ends the slot without a reply; waiters get nothing. No effect after a reply.
  void close() { state_->close(); }

  // Takes the reply, waiting at most `timeout`; nothing on time-out, when the slot was closed
  // without a reply, or when the reply was already taken.
  template <class Rep, class Period>
  std::optional<T> wait(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout, [&] { return state_->done; });
    return take(lock);
  }
  std::optional<T> wait() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->done; });
    return take(lock);
  }
  std::optional<T> try_take() {
    std::unique_lock lock(state_->mutex);
    return take(lock);
  }

  // A reply was given or the slot was closed.
  bool is_done() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    bool done = false;

    bool set(T given) {
      {
        std::lock_guard lock(mutex);
        if (done) return false;
        value.emplace(std::move(given));
        done = true;
      }
      ready.notify_all();
      return true;
    }
    void close() {
      {
        std::lock_guard lock(mutex);
        done = true;
      }
      ready.notify_all();
    }
  };

  std::optional<T> take(std::unique_lock<std::mutex>&) {
    std::optional<T> value = std::move(state_->value);
    state_->value.reset();
    return value;
  }

  std::shared_ptr<State> state_;
};

}  // namespace base
