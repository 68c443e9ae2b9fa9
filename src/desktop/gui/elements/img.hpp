#pragma once
// img: a shared image, keeping its aspect ratio when only one side is given.

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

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

}  // namespace gui::inline elements
