/*
 * Passes a request body between two threads through a queue of pieces under one mutex. Each piece,
 * the end and a failure wake the reader, which takes what is queued before it honours a normal
 * end.
 */
#include "body_pipe.hpp"

namespace local_service {

bool BodyPipe::read(const std::function<bool(const char*, std::size_t)>& take) {
  std::unique_lock lock(mutex_);
  if (started_) return false;  // one reading of the body
  started_ = true;
  // The mutex is released around every callback, so the connection can push meanwhile.
  lock.unlock();
  start_();
  lock.lock();
  for (;;) {
    changed_.wait(lock,
                  [this] { return !pieces_.empty() || finished_ || failure_ != Failure::none; });
    // Empty after the wait means ended: finish() leaves queued pieces to be taken first, fail()
    // discards them.
    if (pieces_.empty()) return failure_ == Failure::none;
    std::string piece = std::move(pieces_.front());
    pieces_.pop_front();
    held_ -= piece.size();
    // Waiting until under 128 KiB of the 256 KiB is held avoids a stop and start for every piece.
    const bool ask_for_room = waiting_for_room_ && held_ < kWindow / 2;
    if (ask_for_room) waiting_for_room_ = false;
    lock.unlock();
    if (ask_for_room) room_();
    if (!take(piece.data(), piece.size())) return false;
    lock.lock();
  }
}

void BodyPipe::push(std::string piece) {
  if (piece.empty()) return;
  std::lock_guard lock(mutex_);
  held_ += piece.size();
  pieces_.push_back(std::move(piece));
  changed_.notify_one();
}

bool BodyPipe::has_room() {
  std::lock_guard lock(mutex_);
  if (held_ < kWindow) return true;
  waiting_for_room_ = true;
  return false;
}

void BodyPipe::finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_one();
}

void BodyPipe::fail(Failure why) {
  std::lock_guard lock(mutex_);
  if (finished_ || failure_ != Failure::none) return;
  failure_ = why;
  pieces_.clear();
  held_ = 0;
  changed_.notify_one();
}

BodyPipe::Failure BodyPipe::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool BodyPipe::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

}  // namespace local_service
