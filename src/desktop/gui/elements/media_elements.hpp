#pragma once
// svg (a named asset drawn in one colour), img (a shared image), canvas (prepaint and paint
// closures) and deferred (an overlay painted after everything else).
#include <functional>
#include <optional>
#include <string>

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

// Tinted by its own text colour, else the inherited one.
class Svg final : public Element, public Styled<Svg> {
 public:
  using Self = Svg;
  Style& style_mut() { return style_; }
  const Style& style() const { return style_; }
  GUI_BUILDER(path, (std::string asset_path), path_ = std::move(asset_path))
  const std::string& asset_path() const { return path_; }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "svg"; }

 private:
  Style style_;
  std::string path_;
  Color inherited_;
  LayoutId layout_ = 0;
  Bounds bounds_;
};

inline Svg svg() {
  return Svg();
}

class Img final : public Element, public Styled<Img> {
 public:
  explicit Img(Image image) : image_(std::move(image)) {}
  Style& style_mut() { return style_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "img"; }

 private:
  Style style_;
  Image image_;
  LayoutId layout_ = 0;
  Bounds bounds_;
};

inline Img img(Image image) {
  return Img(std::move(image));
}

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
    state_.emplace(prepaint_(bounds_, window, app));
  }
  void paint(Window& window, App& app) override {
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

template <class Pre, class P>
auto canvas(Pre pre, P paint) {
  using T = std::invoke_result_t<Pre, Bounds, Window&, App&>;
  return Canvas<T>(std::move(pre), std::move(paint));
}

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
