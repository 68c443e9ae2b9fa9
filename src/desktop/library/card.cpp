// One material card: its picture or the kind's placeholder, name and date line, and its small
// menu to rename or delete the material.
#include <string>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/elements/deferred.hpp"
#include "desktop/gui/elements/img.hpp"
#include "desktop/library/presentation.hpp"
#include "desktop/library/screen_parts.hpp"
#include "desktop/workspace/ui/basics.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace library {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = LibraryView::Cx;

// Two black layers, each with alpha 0x1A, which is 26 of 255 or about 10%.
std::vector<gui::BoxShadow> large_shadow() {
  return {{{0, 10}, 15, -3, gui::rgba(0x0000001A)}, {{0, 4}, 6, -4, gui::rgba(0x0000001A)}};
}

// The menu is placed absolutely, so top and right count from the positioned element that holds it;
// view_card makes its card relative for this.
gui::Div floating_menu(const char* id, float top, float right, float width) {
  return ui::column()
      .id(gui::ElementId(id))
      .items_stretch()
      .absolute()
      .top(px(top))
      .right(px(right))
      .w(px(width))
      .p(rems(0.25f))
      .bg(gui::white())
      .border(1)
      .border_color(ui::color(palette::kBorder))
      .rounded(rems(0.5f))
      .shadow(large_shadow());
}

namespace {

// The box keeps its 112 px height with or without a picture, so the texts below it stay in line
// from card to card.
gui::Div picture_box(const LibraryView& view, const Asset& asset) {
  gui::Div box = gui::div()
                     .w_full()
                     .h(px(112))
                     .rounded(rems(0.375f))
                     .overflow_hidden()
                     .flex()
                     .items_center()
                     .justify_center();
  // Thumbnails are keyed by version, not by material, so a picture belonging to another version is
  // not shown. No current version, no entry for it and an empty entry all fall through to the
  // placeholder.
  if (asset.current_version_id) {
    auto found = view.catalogue.thumbnails.find(*asset.current_version_id);
    if (found != view.catalogue.thumbnails.end() && found->second)
      return std::move(box).bg(ui::color(0xF0F3F6)).child(gui::img(found->second).size_full());
  }
  const KindIcon kind = kind_icon(asset.kind);
  return std::move(box)
      .bg(ui::color(kind.placeholder))
      .child(ui::icon(kind.icon).size(px(32)).text_color(ui::color(0x839489)));
}

gui::Div menu_entry(const char* id, const char* label, std::uint32_t colour, const Asset& asset,
                    bool delete_entry, Cx& cx) {
  // The handler holds its own copy of the material, since it runs after this render has returned.
  return ui::button_shell(gui::ElementId(id), cx,
                          [asset, delete_entry](LibraryView& v, gui::Window& w, Cx& c) {
                            // The menu closes even while a task is busy; only the action behind
                            // the entry is skipped then.
                            v.catalogue.card_menu.reset();
                            if (!v.task.busy) {
                              if (delete_entry) {
                                v.request_delete(asset, c);
                                // Focus returns to the grid because the menu that was clicked is
                                // gone. The rename branch leaves focus alone, as start_rename
                                // gives it to the name input.
                                v.catalogue.grid_focus.focus(w);
                              } else {
                                v.start_rename(asset, w, c);
                              }
                            }
                            c.notify();
                          })
      .border(0)
      .padding_y(rems(0.5f))
      .padding_x(rems(0.75f))
      .rounded(rems(0.375f))
      .hover([](gui::StyleBuilder& s) { s.bg(ui::color(palette::kPale)); })
      .text_size(13)
      .text_color(ui::color(colour))
      .child(label);
}

// What follows the pointer while a card is dragged.
struct DragLabel {
  std::string name;
  gui::AnyElement render(gui::Window&, gui::Context<DragLabel>&) {
    return gui::into_element(ui::badge_string(name).shadow(large_shadow()));
  }
};

// A press outside the menu closes it. The offsets fit the button in view_card: that one starts at
// 12 and is 26 high, so it ends at 38, and the menu at 42 leaves a 4 px gap under it with the same
// right edge.
gui::Div card_menu(const Asset& asset, Cx& cx) {
  return floating_menu("card-menu", 42, 12, 132)
      .on_mouse_down_out(
          cx.listener([](LibraryView& v, const gui::MouseDownEvent&, gui::Window&, Cx& c) {
            v.catalogue.card_menu.reset();
            c.notify();
          }))
      .child(menu_entry("card-rename", "重命名", palette::kInk, asset, false, cx))
      .child(menu_entry("card-delete", "删除", palette::kError, asset, true, cx));
}

}  // namespace

// Builds the card afresh from the view's state. Selection and open menu are each a single id in
// the catalogue, so choosing another card or opening its menu takes it away from this one.
gui::Div view_card(LibraryView& view, const Asset& asset, bool wide, gui::Window&, Cx& cx) {
  const bool selected = view.catalogue.selected == asset.id;
  const bool menu_open = view.catalogue.card_menu == asset.id;
  // Handlers capture the id by value because they run after the render, when the reference to
  // asset may no longer hold.
  const std::string id = asset.id;
  // An unselected card still has a 1 px border, in white, so selecting it changes colours but not
  // its size.
  gui::Div card =
      gui::div()
          .id(gui::ElementId("asset-" + asset.id))
          .w(px(wide ? kCardWidthWide : kCardWidthNarrow))
          .h(px(kCardHeight))
          .flex_shrink_0()
          .p(rems(0.5f))
          .rounded(rems(0.375f))
          .border(1)
          .cursor_pointer()
          .position_relative()
          .border_color(ui::color(selected ? palette::kAccent : 0xFFFFFF))
          .bg(ui::color(selected ? palette::kPale : 0xFFFFFF))
          .on_click(
              cx.listener([id](LibraryView& v, const gui::ClickEvent& e, gui::Window& w, Cx& c) {
                v.catalogue.selected = id;
                v.adding.add_menu_open = false;
                v.catalogue.grid_focus.focus(w);
                // The click that reaches a count of 2 opens the viewer, after the same handler has
                // selected the card. The material is looked up again by id, and if it has left the
                // catalogue only the selection remains.
                if (e.up.click_count >= 2) {
                  if (const Asset* a = v.catalogue.find_asset(id)) {
                    // Copied so that open_viewer does not work on a pointer into the catalogue.
                    const Asset chosen = *a;
                    v.open_viewer(chosen, c);
                    // Comes after the grid's focus call above, so the viewer ends up with the
                    // keyboard.
                    v.preview.viewer_focus.focus(w);
                  }
                }
                c.notify();
              }))
          .on_drag<AssetDrag>(
              AssetDrag{asset},
              [](const AssetDrag& d, gui::Point, gui::Window&, gui::App& app) -> gui::AnyView {
                return app.new_entity<DragLabel>(DragLabel{d.asset.name});
              })
          .on_mouse_down(
              gui::MouseButton::Right,
              cx.listener([id](LibraryView& v, const gui::MouseDownEvent&, gui::Window& w, Cx& c) {
                // A right press selects as well, so the highlighted card is the one the menu acts
                // on.
                v.catalogue.selected = id;
                v.catalogue.card_menu = id;
                v.catalogue.grid_focus.focus(w);
                c.notify();
              }))
          .child(ui::column()
                     .items_stretch()
                     .w_full()
                     .gap(rems(0.25f))
                     .child(picture_box(view, asset))
                     .child(ui::text_string(asset.name, 12, palette::kInk)
                                .mt(rems(0.25f))
                                .line_height(px(18))
                                .truncate())
                     .child(ui::text_string(asset_subtitle(asset), 10, palette::kMuted)
                                .line_height(px(15))
                                .truncate()));
  // Skipped for a selected card, whose accent border the hover colour would replace.
  if (!selected)
    card.hover([](gui::StyleBuilder& s) { s.border_color(ui::color(palette::kBorder)); });
  // The open menu counts too, so its button stays in place if the selection moves to another card.
  if (selected || menu_open) {
    gui::Div more = ui::icon_label_button(gui::ElementId("asset-more-" + asset.id), "more",
                                          gui::SharedString("重命名或删除"), menu_open, false, cx,
                                          [id](LibraryView& v, gui::Window&, Cx& c) {
                                            if (v.catalogue.card_menu == id) {
                                              v.catalogue.card_menu.reset();
                                            } else {
                                              v.catalogue.card_menu = id;
                                            }
                                            c.notify();
                                          })
                        .absolute()
                        .top(px(12))
                        .right(px(12))
                        .size(px(26));
    // White at alpha 0xE6, 230 of 255 or about 90%, sets the button off from the picture beneath
    // it; with the menu open the button keeps its own background.
    if (!menu_open) more.bg(gui::rgba(0xFFFFFFE6));
    card.child(std::move(more));
  }
  // Deferred, so the menu is painted after the ordinary content and cards drawn later do not cover
  // it.
  if (menu_open) card.child(gui::deferred(card_menu(asset, cx)));
  return card;
}

}  // namespace library
