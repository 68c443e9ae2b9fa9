#pragma once
// Focus handles: an element that tracks one can hold keyboard focus. Key events dispatch from
// the focused element outward through its ancestors; is_focused is the element itself, not a
// descendant.
#include <atomic>
#include <cstdint>
#include <memory>

namespace gui::inline window {
class Window;
}  // namespace gui::inline window

namespace gui::inline input {

class FocusHandle {
 public:
  FocusHandle() : id_(next()) {}
  std::uint64_t id() const { return id_; }
  bool is_focused(const Window& window) const;
  void focus(Window& window) const;
  friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id_ == b.id_; }

 private:
  static std::uint64_t next() {
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
  }
  std::uint64_t id_;
};

// Ends a focus observation when dropped (unless detached).
class FocusSubscription {
 public:
  FocusSubscription() = default;
  explicit FocusSubscription(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  FocusSubscription(FocusSubscription&&) noexcept = default;
  FocusSubscription& operator=(FocusSubscription&& o) noexcept {
    if (this != &o) {
      reset();
      alive_ = std::move(o.alive_);
    }
    return *this;
  }
  ~FocusSubscription() { reset(); }
  void detach() { alive_.reset(); }
  void reset() {
    if (alive_) *alive_ = false;
    alive_.reset();
  }

 private:
  std::shared_ptr<bool> alive_;
};

}  // namespace gui::inline input
