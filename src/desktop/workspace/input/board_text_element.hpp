#pragma once
// Board text's custom element: the text wrapped per paragraph, one highlight per selected
// character, the caret in its row. Its height follows the rows of the previous paint, so a change
// in wrapping shows one render later (the paint that finds it asks for that render).
#include "desktop/gui/window/element.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace workspace::input {

inline constexpr gui::Color kBoardPlaceholderColor = gui::rgb(0x8996A6);
inline constexpr gui::Color kBoardCaretColor = gui::rgb(0x5984AA);
inline constexpr gui::Color kBoardSelectionColor = gui::rgba(0x528AB840);
inline constexpr float kRowFactor = 1.4f;
inline constexpr float kMaxHeight = 1600;
inline constexpr float kMinWrapWidth = 20;

class BoardTextElement final : public gui::Element {
 public:
  explicit BoardTextElement(gui::Entity<TextInput> input) : input_(std::move(input)) {}
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Window& window, gui::App& app) override;
  void paint(gui::Window& window, gui::App& app) override;
  const char* kind() const override { return "board-text"; }

 private:
  gui::Entity<TextInput> input_;
  gui::LayoutId layout_ = 0;
  gui::Bounds bounds_;
  gui::Color color_;
  std::vector<LaidOutParagraph> paragraphs_;
};

}  // namespace workspace::input
