/*
 * Provides the leaf element for text and the into_element overloads that wrap strings in it. The
 * element takes no style of its own: request_layout reads the window's current text style, and the
 * later phases reuse what it stored.
 */
#pragma once
// A run of text laid out with the inherited text style; strings become text elements when
// added as children.
#include <string>

#include "desktop/gui/layout/style.hpp"
#include "desktop/gui/text/shared_string.hpp"
#include "desktop/gui/text/text_system.hpp"
#include "desktop/gui/window/element.hpp"

namespace gui::inline elements {

class TextElement final : public Element {
 public:
  explicit TextElement(SharedString text) : text_(std::move(text)) {}
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "text"; }
  const SharedString& text() const { return text_; }

 private:
  // Returns a copy of base_ fitted to the given width, leaving base_ unwrapped for later shaping.
  ParagraphSpec spec_for(float width) const;
  SharedString text_;
  TextStyle style_;
  // Filled by request_layout without a wrap width or ellipsis; paint starts from it.
  ParagraphSpec base_;
  LayoutId layout_ = 0;
  Bounds bounds_;
};

inline AnyElement into_element(SharedString s) {
  return std::make_unique<TextElement>(std::move(s));
}
inline AnyElement into_element(const char* literal) {
  return std::make_unique<TextElement>(SharedString(literal));
}
// Takes the string by value and moves it on, so a caller's temporary is not copied here.
inline AnyElement into_element(std::string owned) {
  return std::make_unique<TextElement>(SharedString(std::move(owned)));
}

}  // namespace gui::inline elements
