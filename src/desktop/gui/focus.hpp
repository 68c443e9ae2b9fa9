#pragma once
// Focus handles: an element that tracks one can hold keyboard focus. Key events dispatch from
// the focused element outward through its ancestors.
#include <atomic>
#include <cstdint>
#include <memory>

namespace gui {

class Window;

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

}  // namespace gui
