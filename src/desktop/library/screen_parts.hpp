#pragma once
// Pieces of the library screen that its files share: the palette, the shadow of its floating
// menus, one material card and the right pane's place.
#include <cstdint>
#include <vector>

#include "desktop/gui/elements/div.hpp"
#include "desktop/library/library_view.hpp"

namespace library {

namespace palette {
inline constexpr std::uint32_t kInk = 0x26374B;
inline constexpr std::uint32_t kMuted = 0x718195;
inline constexpr std::uint32_t kAccent = 0x4D7396;
inline constexpr std::uint32_t kAccentDark = 0x3E5E81;
inline constexpr std::uint32_t kPale = 0xEAF2F9;
inline constexpr std::uint32_t kBorder = 0xDDE5EE;
inline constexpr std::uint32_t kScreen = 0xF4F7FB;
inline constexpr std::uint32_t kError = 0xB74444;
}  // namespace palette

inline constexpr float kCardWidthWide = 178;
inline constexpr float kCardWidthNarrow = 158;
// Padding and border, the picture box, the name line with its margin, the date line, the gaps.
inline constexpr float kCardHeight = 8 + 8 + 2 + 112 + 4 + (4 + 18) + 4 + 15;
inline constexpr float kCardGap = 12;

std::vector<gui::BoxShadow> large_shadow();
// A menu placed against its relative parent's top right corner, above the rest (deferred by
// the caller), with the large shadow.
gui::Div floating_menu(const char* id, float top, float right, float width);
gui::Div view_card(LibraryView& view, const Asset& asset, bool wide, gui::Window& window,
                   LibraryView::Cx& cx);
// The right pane: the preparations' tabs and the open one's editor.
gui::Div preparation_pane(LibraryView& view, bool wide, LibraryView::Cx& cx);
float preparation_pane_width(bool wide);
// The modal dialog and the full-screen viewer, drawn over the screen when open.
gui::Div dialog_overlay(LibraryView& view, LibraryView::Cx& cx);
gui::Div viewer_overlay(LibraryView& view, LibraryView::Cx& cx);

}  // namespace library
