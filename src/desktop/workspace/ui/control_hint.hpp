#pragma once
// The hover hint of a control: one text on a dark pill.
#include "desktop/gui/elements/div.hpp"

namespace workspace::ui {

class ControlHint {
 public:
  explicit ControlHint(gui::SharedString text) : text_(std::move(text)) {}
  gui::AnyElement render(gui::Window& window, gui::Context<ControlHint>& cx);
  const gui::SharedString& text() const { return text_; }

 private:
  gui::SharedString text_;
};

// Shows text as the element's hover hint.
gui::Div hint(gui::Div element, gui::SharedString text);

}  // namespace workspace::ui
