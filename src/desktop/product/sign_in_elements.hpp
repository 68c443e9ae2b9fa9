#pragma once
// The sign-in card's pieces, shared with the sign-in page's panels: the bordered input box, the
// message under one input, the status line and the card's buttons.
#include <cstdint>
#include <optional>
#include <utility>

#include "desktop/product/product_root.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::login {

namespace colors {
inline constexpr std::uint32_t kInk = 0x26374B;
inline constexpr std::uint32_t kMuted = 0x65798D;
inline constexpr std::uint32_t kAccent = 0x4D7396;
inline constexpr std::uint32_t kAccentHover = 0x3E5E81;
inline constexpr std::uint32_t kFieldBorder = 0xD8DFE7;
inline constexpr std::uint32_t kErrorRed = 0xB24343;
inline constexpr std::uint32_t kErrorBackground = 0xFBF0EE;
inline constexpr std::uint32_t kPaleHover = 0xEAF2F9;
}  // namespace colors

inline constexpr float kDisabledOpacity = 0.5f;

// The sign-in card (a full-width column the host places) and the page that fills the window.
gui::Div auth_card(ProductRoot& root, ProductRoot::Cx& cx);
gui::Div login_page(ProductRoot& root, gui::Window& window, ProductRoot::Cx& cx);

// Whether the current failure belongs to this input.
bool field_faulty(const ProductRoot& root, LoginField field);
// A full-width bordered row around an input; red while its field is the faulty one.
gui::Div auth_field(const ProductRoot& root, LoginField field);
// `status` in small red under the input while its field is the faulty one.
std::optional<gui::Div> auth_field_error(const ProductRoot& root, LoginField field);
// `status` while no single field is faulty: red on a pale red block for a failure, else muted.
std::optional<gui::Div> auth_status_line(const ProductRoot& root);

// A button of the card or the page: primary (full width, 46 px, white on accent) or a link
// (accent text, 28 px, no side padding). Drawn at half opacity and left out of the focus order
// unless `enabled` and not busy; the handler then runs only if still so when the click comes.
template <class F>
gui::Div auth_button(const ProductRoot& root, gui::ElementId id, const char* label, bool primary,
                     bool enabled, ProductRoot::Cx& cx, F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  const bool on = enabled && !root.busy;
  gui::Div b = ui::text_button(std::move(id), label, false, cx,
                               [on, handler = std::move(handler)](ProductRoot& r, gui::Window& w,
                                                                  ProductRoot::Cx& c) mutable {
                                 if (!on || r.busy) return;
                                 handler(r, w, c);
                               });
  b.self_auto()
      .border_color(gui::transparent_black())
      .text_color(ui::color(primary ? ui::palette::kWhite : colors::kAccent))
      .bg(primary ? ui::color(colors::kAccent) : gui::transparent_black());
  const std::uint32_t hover = primary && on ? colors::kAccentHover : colors::kAccent;
  if (primary)
    b.hover([hover](gui::StyleBuilder& s) { s.bg(ui::color(hover)); });
  else
    b.hover([](gui::StyleBuilder& s) { s.bg(gui::transparent_black()); });
  if (primary)
    b.w_full().h(px(46)).text_size(14).font_weight(ui::kSemibold);
  else
    b.h(px(28)).padding_x(px(0));
  if (!on) b.opacity(kDisabledOpacity).cursor(gui::Cursor::Arrow).disabled(true);
  return b;
}

}  // namespace product::login
