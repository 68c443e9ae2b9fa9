/*
 * Builds a small pill of text and attaches it to an element as its tooltip, through a builder that
 * makes a new ControlHint entity each time it is called.
 */
#include "desktop/workspace/ui/control_hint.hpp"

#include "desktop/workspace/ui/basics.hpp"

namespace workspace::ui {

gui::AnyElement ControlHint::render(gui::Window&, gui::Context<ControlHint>&) {
  return gui::into_element(text_shared(text_, 12, palette::kWhite)
                               .padding_x(gui::rems(0.75f))
                               .padding_y(gui::rems(0.5f))
                               .bg(color(palette::kHintBackground))
                               .rounded(gui::rems(0.375f)));
}

gui::Div hint(gui::Div element, gui::SharedString text) {
  // Text is captured by value because the builder runs after hint has returned.
  return std::move(element).tooltip([text](gui::Window&, gui::App& app) {
    return gui::AnyView(app.new_entity<ControlHint>(ControlHint(text)));
  });
}

}  // namespace workspace::ui
