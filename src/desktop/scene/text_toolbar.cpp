// The editor overlay over the text being written: the input, four drag bands, the dark toolbar
// above or below it and the typeface list. Built each frame from the open editor; every press
// here ends here, and a control acts only on a release that did not drag.
#include <string>

#include "desktop/gui/window/window.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/text_writing.hpp"
#include "desktop/scene/web/occluder.hpp"
#include "desktop/workspace/input/board_font.hpp"
#include "desktop/workspace/ui/basics.hpp"
#include "desktop/workspace/ui/control_hint.hpp"

namespace scene {

namespace {

using gui::px;
using gui::rems;

constexpr gui::Color kBar = gui::rgb(0x333739);
constexpr gui::Color kInk = gui::rgb(0xE7EDF4);
constexpr gui::Color kDisabled = gui::rgb(0x6F7A85);
constexpr gui::Color kActive = gui::rgb(0x52789C);
constexpr gui::Color kHover = gui::rgb(0x45505C);
constexpr gui::Color kSeparator = gui::rgb(0x5B6570);
constexpr gui::Color kChevron = gui::rgb(0xBFCBD8);
constexpr gui::Color kBorder = gui::rgb(0x92B9DF);
constexpr gui::Color kCurrentSwatch = gui::rgb(0xFFFFFF);

// A left press that starts the editor's press (clickable controls act on release).
void press_starts_drag(gui::Div& d, gui::WeakEntity<Board> weak, bool clickable,
                       std::uint8_t action) {
  // The weak handle makes this a no-op once the board is gone. The position is passed in window
  // coordinates, and start_band_drag takes off the board's origin.
  d.on_mouse_down(gui::MouseButton::Left, [weak, clickable, action](const gui::MouseDownEvent& e,
                                                                    gui::Window& w, gui::App& app) {
    (void)weak.update(app, [&](Board& b, Board::Cx& cx) {
      b.texts().start_band_drag(b, clickable, action, e.position.x, e.position.y, cx);
    });
    // Keeps the press from the overlay's own handler, which closes the typeface menu. Otherwise a
    // press on the typeface button would close the menu and its release would open it again.
    w.stop_propagation();
  });
}

gui::Div separator() {
  return gui::div().w(px(1)).h(px(16)).flex_shrink_0().bg(kSeparator);
}

gui::Div with_hint(gui::Div d, const char* text) {
  return workspace::ui::hint(std::move(d), gui::SharedString(text));
}

// A disabled button gets no press handler, so a press on it falls to the toolbar behind and can
// still drag the text. The action doubles as the number in the element id, which keeps the buttons
// apart.
gui::Div style_button(const gui::WeakEntity<Board>& weak, std::uint8_t action, const char* icon,
                      const char* tooltip, bool active, bool disabled) {
  gui::Div d =
      gui::div()
          .id(gui::ElementId(gui::SharedString("text-style"), action))
          .w(px(22))
          .h(px(22))
          .flex()
          .items_center()
          .justify_center()
          .flex_shrink_0()
          .rounded(rems(0.25f))
          .child(workspace::ui::icon(icon).size(px(14)).text_color(disabled ? kDisabled : kInk));
  if (active) d.bg(kActive);
  if (!disabled) {
    d.cursor_pointer();
    // An active button keeps its colour under the pointer, as hovering would hide that it is on.
    if (!active) d.hover([](gui::StyleBuilder& s) { s.bg(kHover); });
    press_starts_drag(d, weak, true, action);
  }
  return with_hint(std::move(d), tooltip);
}

}  // namespace

// Asks for a redraw only if the menu was open, so ordinary presses in the overlay cost nothing.
void TextWriting::close_font_menu(Cx& cx) {
  if (!editor_ || !editor_->font_menu) return;
  editor_->font_menu = false;
  cx.notify();
}

// Gives nothing without an open editor or when the object's frame cannot be resolved. It changes
// no state itself: the handlers built here reach the editor later through the weak board handle.
std::optional<gui::AnyElement> TextWriting::render(const Board& board, Cx& cx) const {
  if (!editor_) return std::nullopt;
  const TextEditor& ed = *editor_;
  const SceneModel& model = board.model;
  const auto r = model.doc.frame(ed.object);
  if (!r) return std::nullopt;
  const gui::WeakEntity<Board> weak = cx.weak_entity();
  const float z = model.zoom;
  // Relative to the board, not the window, since the overlay is placed inside it.
  const float left = r->position.x * z + model.pan.x;
  const float top = r->position.y * z + model.pan.y;
  // A named local because shown is a reference that may bind to it for the rest of the function.
  const TextContent fallback{"", text_edit::kNewSize, text_edit::kNewColor, false, TextFont::Sans};
  const TextContent* text = ed.object.as<TextContent>();
  const TextContent& shown = text ? *text : fallback;
  // The hand closes only after the press has passed the drag threshold.
  const gui::Cursor hand = ed.drag == 1 ? gui::Cursor::ClosedHand : gui::Cursor::OpenHand;

  // The box follows the zoomed frame but is never narrower than 120 pixels: a width of 360 at zoom
  // 0.25 would be 90 and is drawn as 120.
  gui::Div overlay = gui::div()
                         .id("text-editor-overlay")
                         .absolute()
                         .left(px(left))
                         .top(px(top))
                         .w(px(std::max(r->size.x * z, 120.f)))
                         .border(1)
                         .border_color(kBorder);
  // Receives the presses that no control or band has stopped. They close the typeface menu and go
  // no further, so they don't act on the board below.
  overlay.on_mouse_down(
      gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Board& b, Cx& c) { b.texts().close_font_menu(c); });
        w.stop_propagation();
      });
  overlay.on_mouse_up(gui::MouseButton::Left, [](const gui::MouseUpEvent&, gui::Window& w,
                                                 gui::App&) { w.stop_propagation(); });
  // The wheel over the editor must not also move the board.
  overlay.on_scroll_wheel(
      [](const gui::ScrollWheelEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
  // Long texts scroll inside the box beyond 600 pixels. The bands and toolbar are siblings of this
  // element, so they stay in place.
  overlay.child(gui::div()
                    .id("text-edit-scroll")
                    .w_full()
                    .max_h(px(600))
                    .overflow_y_scroll()
                    .child(gui::into_element(ed.input)));

  struct Band {
    const char* id;
    bool top, bottom, left, right;  // the sides it is pinned to
  };
  // Each band is pinned to three sides, which stretches it along its edge. The side it lacks marks
  // its direction: the top band has no bottom, so it gets a fixed height of 10.
  for (const Band& band : {Band{"text-band-top", true, false, true, true},
                           Band{"text-band-bottom", false, true, true, true},
                           Band{"text-band-left", true, true, true, false},
                           Band{"text-band-right", true, true, false, true}}) {
    gui::Div d = gui::div().id(band.id).absolute().cursor(hand);
    // Half the thickness of 10 lies outside the frame, so a band can be gripped from both sides of
    // the border.
    if (band.top) d.top(px(-5));
    if (band.bottom) d.bottom(px(-5));
    if (band.left) d.left(px(-5));
    if (band.right) d.right(px(-5));
    if (!band.bottom) d.h(px(10));
    if (!band.top) d.h(px(10));
    if (!band.right) d.w(px(10));
    if (!band.left) d.w(px(10));
    press_starts_drag(d, weak, false, 0);
    overlay.child(std::move(d));
  }

  // The toolbar needs 36 pixels above the text. With less room it goes 4 pixels below the frame:
  // top 20, height 70 and zoom 1 put it at 74.
  const float bar_top = top >= 36 ? -36.f : r->size.y * z + 4;
  gui::Div bar = gui::div()
                     .id("text-toolbar")
                     .absolute()
                     .left(px(0))
                     .top(px(bar_top))
                     .flex_row()
                     .items_center()
                     .gap(rems(0.25f))
                     .p(rems(0.25f))
                     .rounded(rems(0.25f))
                     .bg(kBar)
                     .text_size(13)
                     .text_color(kInk)
                     .cursor(hand);
  // Makes the gaps between the controls drag the text. The 0 is also the code of kSmaller, but
  // with clickable false release never runs it.
  press_starts_drag(bar, weak, false, 0);

  // Looks the label up by the typeface's own value, not its place in kFonts, so kFontLabels must
  // be ordered by those values.
  const auto label_of = [](TextFont f) { return std::string(text_edit::kFontLabels[f.value]); };
  const gui::FontSpec current = workspace::input::board_font(shown.font, false, 13);
  gui::Div selector =
      gui::div()
          .id("text-font")
          .flex_row()
          .items_center()
          .gap(rems(0.25f))
          .h(px(22))
          .padding_x(rems(0.25f))
          .rounded(rems(0.25f))
          .flex_shrink_0()
          .cursor_pointer()
          .child(gui::div()
                     .font_family(current.family)
                     .font_weight(current.weight)
                     .child(label_of(shown.font)))
          .child(workspace::ui::icon("chevron-down").size(px(11)).text_color(kChevron));
  if (ed.font_menu) {
    selector.bg(kActive);
  } else {
    selector.hover([](gui::StyleBuilder& s) { s.bg(kHover); });
  }
  // A click toggles the menu in apply_action, whereas pressing here and moving past the threshold
  // drags the text and leaves the menu alone.
  press_starts_drag(selector, weak, true, text_edit::kFontMenu);
  bar.child(with_hint(std::move(selector), "字体"));
  bar.child(separator());
  bar.child(style_button(weak, text_edit::kSmaller, "font-smaller", "小一号", false, false));
  bar.child(style_button(weak, text_edit::kLarger, "font-larger", "大一号", false, false));
  // Disabled outside Sans, matching the rule in apply_to_text that only Sans can be bold.
  bar.child(style_button(weak, text_edit::kBold, "bold", "粗体", shown.bold,
                         shown.font != TextFont::Sans));
  bar.child(separator());
  for (std::size_t i = 0; i < text_edit::kPalette.size(); ++i) {
    const std::uint32_t c = text_edit::kPalette[i];
    gui::Div swatch = gui::div()
                          .id(gui::ElementId(gui::SharedString("text-color"), i))
                          .w(px(16))
                          .h(px(16))
                          .rounded_full()
                          .flex_shrink_0()
                          .border(2)
                          .border_color(c == shown.color ? kCurrentSwatch : kSeparator)
                          .bg(gui::rgb(c))
                          .cursor_pointer();
    // The index travels inside the action code: the third swatch sends 18, which apply_to_text
    // turns back into kPalette[2].
    press_starts_drag(swatch, weak, true, static_cast<std::uint8_t>(text_edit::kFirstColor + i));
    bar.child(with_hint(std::move(swatch), "文字颜色"));
  }
  bar.child(separator());
  bar.child(style_button(weak, text_edit::kNarrower, "narrower", "窄一点", false, false));
  bar.child(style_button(weak, text_edit::kWider, "wider", "宽一点", false, false));
  bar.child(separator());
  bar.child(style_button(weak, text_edit::kDone, "check", "完成", false, false));
  // The toolbar lies outside the overlay's own box, above or below it, so it needs its own
  // occluder entry.
  overlay.child(web::occluder(std::move(bar), board.overlay_rects));

  // Added after the toolbar and placed 28 pixels below its top. With the toolbar above, that is
  // -8, so the list hangs down over the text being written.
  if (ed.font_menu) {
    const gui::Color shade = gui::rgba(0x0000001A);
    gui::Div list =
        gui::div()
            .id("text-font-list")
            .absolute()
            .left(px(0))
            .top(px(bar_top + 28))
            .flex_col()
            .p(rems(0.25f))
            .gap(rems(0.25f))
            .rounded(rems(0.375f))
            .shadow({gui::BoxShadow{{0, 4}, 6, -1, shade}, gui::BoxShadow{{0, 2}, 4, -2, shade}})
            .bg(kBar);
    for (std::size_t f = 0; f < text_edit::kFonts.size(); ++f) {
      const TextFont face = text_edit::kFonts[f];
      // Each entry is drawn in the face it stands for, so the list doubles as a preview.
      const gui::FontSpec spec = workspace::input::board_font(face, false, 15);
      gui::Div item = gui::div()
                          .id(gui::ElementId(gui::SharedString("text-font-item"), f))
                          .padding_y(rems(0.25f))
                          .padding_x(rems(0.5f))
                          .rounded(rems(0.25f))
                          .cursor_pointer()
                          .text_size(15)
                          .text_color(kInk)
                          .font_family(spec.family)
                          .font_weight(spec.weight)
                          .child(label_of(face));
      if (face == shown.font) {
        item.bg(kActive);
      } else {
        item.hover([](gui::StyleBuilder& s) { s.bg(kHover); });
      }
      // Index 2 sends 34. On release apply_action sets the face, closes the menu and keeps the
      // face for the next new text.
      press_starts_drag(item, weak, true, static_cast<std::uint8_t>(text_edit::kFirstFont + f));
      list.child(std::move(item));
    }
    overlay.child(web::occluder(std::move(list), board.overlay_rects));
  }
  // Page windows are cut out under the editor and its toolbar, which lie above them.
  return web::occluder(std::move(overlay), board.overlay_rects);
}

}  // namespace scene
