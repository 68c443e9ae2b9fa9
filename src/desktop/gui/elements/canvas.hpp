/*
 * Lets a pair of closures act as a leaf element: the first runs in prepaint and produces a value,
 * the second receives that value when painting. The layout id leads to the bounds, which are read
 * once in prepaint and then handed to both closures, so the two work on the same box.
 */
#pragma once
// canvas: prepaint and paint closures over the laid-out bounds.
#include <functional>
#include <optional>
#include <type_traits>

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

// prepaint(Bounds, Window&, App&) -> T, then paint(Bounds, T&, Window&, App&).
template <class T>
class Canvas final : public Element, public Styled<Canvas<T>> {
 public:
  using Prepaint = std::function<T(Bounds, Window&, App&)>;
  using Paint = std::function<void(Bounds, T&, Window&, App&)>;
  Canvas(Prepaint pre, Paint paint) : prepaint_(std::move(pre)), paint_(std::move(paint)) {}
  Style& style_mut() { return style_; }
  LayoutId request_layout(Window& window, App&) override {
    layout_ = window.request_layout(style_, {});
    return layout_;
  }
  void prepaint(Window& window, App& app) override {
    bounds_ = window.layout_bounds(layout_);
    if (window.recording()) window.record_element(window.element_record("canvas", bounds_));
    // Replaces the value left by an earlier prepaint.
    state_.emplace(prepaint_(bounds_, window, app));
  }
  void paint(Window& window, App& app) override {
    // Without a prepaint there is no value, and nothing is drawn.
    if (state_) paint_(bounds_, *state_, window, app);
  }
  const char* kind() const override { return "canvas"; }

 private:
  Style style_;
  Prepaint prepaint_;
  Paint paint_;
  std::optional<T> state_;
  LayoutId layout_ = 0;
  Bounds bounds_;
};

// T is deduced from what pre returns, so callers don't name it.
template <class Pre, class P>
auto canvas(Pre pre, P paint) {
  using T = std::invoke_result_t<Pre, Bounds, Window&, App&>;
  return Canvas<T>(std::move(pre), std::move(paint));
}

}  // namespace gui::inline elements
