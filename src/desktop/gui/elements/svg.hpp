#pragma once
// svg: a named asset drawn in one colour.
#include <string>

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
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

}  // namespace gui::inline elements
