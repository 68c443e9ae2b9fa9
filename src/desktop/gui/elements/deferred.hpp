#pragma once
// deferred: an overlay painted after everything else.
#include <utility>

#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

// Takes no room; its child is laid out on its own at this element's place and painted after
// the whole tree, higher priorities last (on top).
class Deferred final : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}
  Deferred&& with_priority(int p) && {
    priority_ = p;
    return std::move(*this);
  }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window&, App&) override {}
  const char* kind() const override { return "deferred"; }

 private:
  AnyElement child_;
  int priority_ = 0;
  LayoutId layout_ = 0;
};

template <class E>
Deferred deferred(E&& child) {
  return Deferred(into_element(std::forward<E>(child)));
}

}  // namespace gui::inline elements
