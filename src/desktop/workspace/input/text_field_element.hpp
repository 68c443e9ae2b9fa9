#pragma once
// The form field's custom element: one shaped line with its caret or selection. Painting
// registers the input-method handler and stores the line and bounds in the input.
#include <optional>

#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace workspace::input {

inline constexpr gui::Color kFieldPlaceholderColor = gui::rgb(0x929BA7);
inline constexpr gui::Color kFieldCaretColor = gui::rgb(0x4D7396);
inline constexpr gui::Color kFieldSelectionColor = gui::rgba(0x4D739630);

class TextFieldElement final : public gui::Element {
 public:
  explicit TextFieldElement(gui::Entity<TextInput> input) : input_(std::move(input)) {}
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Window& window, gui::App& app) override;
  void paint(gui::Window& window, gui::App& app) override;
  const char* kind() const override { return "text-field"; }

 private:
  gui::Entity<TextInput> input_;
  gui::LayoutId layout_ = 0;
  gui::Bounds bounds_;
  float line_height_ = 26;
  gui::Color color_;
  std::shared_ptr<const gui::ShapedLine> line_;
  std::optional<gui::Bounds> caret_, selection_;
};

}  // namespace workspace::input
