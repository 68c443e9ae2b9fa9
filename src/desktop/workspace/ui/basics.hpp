#pragma once
// Layout helpers, text and static builders, surfaces. Plain functions called on every render;
// each returns an element the caller may refine further (a later call wins).
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/gui/elements/div.hpp"
#include "desktop/gui/elements/svg.hpp"
#include "desktop/workspace/ui/palette.hpp"

namespace workspace::ui {

// A flex row whose items are centred on the cross axis; the caller sets the gap.
gui::Div row();
gui::Div column();

gui::Div text(const char* literal, float size_px, std::uint32_t rgb);
gui::Div text_string(std::string owned, float size_px, std::uint32_t rgb);
gui::Div text_shared(gui::SharedString shared, float size_px, std::uint32_t rgb);
gui::Div badge(const char* literal);
gui::Div badge_string(std::string owned);
gui::Div heading(const char* literal);
gui::Div page_title(std::string title, const char* subtitle);
gui::Div page_title(const char* title, const char* subtitle);
gui::Div page_title(const char* title, std::string subtitle);
// Callers append trailing controls; the spacer pushes them to the right.
gui::Div section_header(const char* title);
// The asset "<name>.svg", 18 × 18 px in ink, never shrinking.
gui::Svg icon(std::string_view name);
gui::Div vertical_divider(bool dark);

gui::Div card(gui::Div element);
gui::Div notice_panel(gui::Div element);
gui::Div side_panel(gui::Div element);

}  // namespace workspace::ui
