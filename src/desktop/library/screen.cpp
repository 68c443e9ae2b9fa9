// The library screen: header, status line, the materials pane (header with the add menu and the
// search, the kind chips, the grid of cards, the footer), the right pane's place and the
// screen's two key maps.
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/elements/deferred.hpp"
#include "desktop/gui/elements/lists.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/library/presentation.hpp"
#include "desktop/library/screen_parts.hpp"
#include "desktop/workspace/ui/buttons.hpp"
#include "desktop/workspace/ui/legend_and_menu.hpp"

namespace library {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = LibraryView::Cx;

namespace {

// One filter button. An empty code stands for no filter; the others must be values filter_kind can
// return, or the chip would never match. That is why "presentation" has no chip of its own and is
// counted under "web_package".
struct Chip {
  std::optional<std::string_view> code;
  const char* label;
};
constexpr Chip kChips[] = {{std::nullopt, "全部"}, {"pdf", "PDF"},    {"web_package", "课件"},
                           {"image", "图片"},      {"video", "视频"}, {"web_link", "网页"}};

// Only the look of a disabled button. The click handlers test task.busy themselves, so a new
// button needs both.
float busy_opacity(bool busy) {
  return busy ? 0.5f : 1.0f;
}

gui::Div header(LibraryView& view, Cx& cx) {
  return ui::row()
      .h(px(60))
      .flex_shrink_0()
      .padding_x(rems(1.5f))
      .gap(rems(0.75f))
      .bg(gui::white())
      .border_b(1)
      .border_color(ui::color(palette::kBorder))
      .child(ui::text_button(gui::ElementId("close-library"), "‹ 返回课程", false, cx,
                             [](LibraryView& v, gui::Window&, Cx& c) {
                               // Busy is read at the moment of the click, not when the button was
                               // built, so a task started since the last frame still blocks
                               // leaving.
                               if (!v.task.busy) v.close_library(c);
                             })
                 .self_center()
                 .opacity(busy_opacity(view.task.busy)))
      .child(ui::text_string(fmt::format("备课空间  /  {}", view.course_title), 13, palette::kInk))
      .child(gui::div().flex_grow().flex_basis(px(0)))
      .child(ui::icon_label_button(
          gui::ElementId("refresh-library"), "refresh", gui::SharedString("刷新素材库"), false,
          false, cx, [](LibraryView& v, gui::Window&, Cx& c) { v.reload_library(c); }));
}

gui::Div add_menu(Cx& cx) {
  // Wraps each entry's action so that they all close the menu the same way. The action is captured
  // by value because the handler runs after this function has returned.
  auto entry = [&](const char* id, const char* icon, const char* title, const char* description,
                   auto action) {
    return ui::menu_entry(gui::ElementId(id), icon, title, description, cx,
                          [action](LibraryView& v, gui::Window& w, Cx& c) {
                            // Cleared before the action runs, so the menu flag is already down
                            // when the action changes the view. The notify afterwards covers both
                            // changes.
                            v.adding.add_menu_open = false;
                            action(v, w, c);
                            c.notify();
                          });
  };
  // Placed 36 below the top of the relatively positioned box that pane_header puts around the add
  // button; a change of that button's height has to be matched here. A mouse press outside the
  // menu clears the same flag as choosing an entry.
  return floating_menu("add-menu", 36, 0, 260)
      .on_mouse_down_out(
          cx.listener([](LibraryView& v, const gui::MouseDownEvent&, gui::Window&, Cx& c) {
            v.adding.add_menu_open = false;
            c.notify();
          }))
      .child(entry("add-files", "file", "上传文件", "图片、PDF、MP4 视频或 PPTX，可多选",
                   [](LibraryView& v, gui::Window& w, Cx& c) { v.pick_files(&w, c); }))
      .child(entry("add-courseware", "folder", "课件文件夹", "根目录有 index.html 的网页课件",
                   [](LibraryView& v, gui::Window& w, Cx& c) { v.pick_courseware_folder(&w, c); }))
      .child(entry("add-web", "globe", "网页链接", "保存一个网址，上课时各自浏览",
                   [](LibraryView& v, gui::Window&, Cx& c) { v.open_link_dialog(c); }));
}

// Builds the add button first, because the menu hangs on it as a child, and attaches it last so
// that it ends up at the right edge. The growing empty box between title and search takes up the
// free width.
gui::Div pane_header(LibraryView& view, bool wide, Cx& cx) {
  gui::Div add = gui::div().position_relative().child(
      ui::text_button(gui::ElementId("add-material"), "＋ 添加", true, cx,
                      [](LibraryView& v, gui::Window&, Cx& c) {
                        if (v.task.busy) return;
                        v.adding.add_menu_open = !v.adding.add_menu_open;
                        c.notify();
                      })
          .opacity(busy_opacity(view.task.busy)));
  if (view.adding.add_menu_open) add.child(gui::deferred(add_menu(cx)));
  gui::Div row = ui::row()
                     .padding_x(rems(1))
                     .padding_y(rems(0.75f))
                     .gap(rems(0.75f))
                     .border_b(1)
                     .border_color(ui::color(palette::kBorder))
                     .child(ui::text("素材库", 14, palette::kInk).font_weight(600));
  // The total ignores the filter and the search. It is left out both before the library has loaded
  // and when it is empty.
  if (view.catalogue.library && !view.catalogue.library->assets.empty())
    row.child(ui::text_string(fmt::format("{} 份", view.catalogue.library->assets.size()), 11,
                              palette::kMuted));
  return std::move(row)
      .child(gui::div().flex_grow().flex_basis(px(0)))
      .child(gui::div().id("library-search").w(px(wide ? 200 : 150)).child(view.catalogue.search))
      .child(std::move(add));
}

// Rebuilds the chips on each render from the catalogue, so counts and marking follow the current
// filter and assets without being stored anywhere.
gui::Div filter_row(LibraryView& view, Cx& cx) {
  gui::Div row = ui::row().padding_x(rems(1)).pt(rems(0.5f)).gap(rems(0.25f));
  for (std::size_t i = 0; i < std::size(kChips); ++i) {
    const Chip& chip = kChips[i];
    std::size_t count = 0;
    // Counts over the whole library, not the search result. With two PDFs, one web_package and one
    // presentation, the chips read 4 for all, 2 for PDF and 2 for courseware.
    if (view.catalogue.library) {
      for (const auto& asset : view.catalogue.library->assets)
        if (!chip.code || filter_kind(asset.kind) == *chip.code) ++count;
    }
    // The chip without a code is marked exactly when no filter is set, so one chip at most is
    // marked at a time.
    const bool marked = chip.code
                            ? view.catalogue.kind_filter == std::optional<std::string>(*chip.code)
                            : !view.catalogue.kind_filter.has_value();
    const std::string label = count > 0 ? fmt::format("{} {}", chip.label, count) : chip.label;
    // Owned copy in the type of kind_filter, so the handler can assign it as it is; for the first
    // chip it stays empty and the click clears the filter.
    std::optional<std::string> code;
    if (chip.code) code = std::string(*chip.code);
    // The bottom border is there on unmarked chips too, in white, so marking one does not shift
    // its text. An empty chip is dimmed but can still be chosen; the marked one stays bright even
    // at zero.
    gui::Div button = ui::button_shell(gui::ElementId("filter", i), cx,
                                       [code](LibraryView& v, gui::Window&, Cx& c) {
                                         if (v.task.busy) return;
                                         v.catalogue.kind_filter = code;
                                         c.notify();
                                       })
                          .rounded(px(0))
                          .border(0)
                          .border_b(2)
                          .border_color(marked ? ui::color(palette::kAccent) : gui::white())
                          .text_color(ui::color(marked ? palette::kAccent : palette::kMuted))
                          .whitespace_nowrap()
                          .hover([](gui::StyleBuilder& s) { s.bg(ui::color(palette::kPale)); })
                          .opacity(view.task.busy || (count == 0 && !marked) ? 0.5f : 1.0f)
                          .child(gui::SharedString(label));
    row.child(std::move(button));
  }
  return row;
}

// The pane's inner width for the cards: the window less the body's padding and gap, the
// preparation pane, the pane's border and the scroller's padding.
int grid_columns(float window_width, bool wide) {
  // These numbers repeat the layout built in render, materials_pane and grid_scroller, taking one
  // rem as 16 pixels. A change to the paddings, gap or border there has to be made here too, or
  // the cards no longer fit their row.
  const float inner = window_width - 2 * 24 - 24 - preparation_pane_width(wide) - 2 - 2 * 16;
  const float card = wide ? kCardWidthWide : kCardWidthNarrow;
  // n cards have only n - 1 gaps, so one gap is added before dividing. With cards of 100 and a gap
  // of 10, a width of 320 gives 330 / 110 = 3. The floor of 1 keeps a very narrow window from
  // causing a division by zero in grid_scroller.
  return std::max(1, static_cast<int>((inner + kCardGap) / (card + kCardGap)));
}

// Only the rows of cards that show are built: a course may hold thousands of materials.
gui::Div grid_scroller(LibraryView& view, bool wide, gui::Window& window, Cx& cx) {
  // Shared, because the row builder below keeps the list after this function returns. It holds
  // positions in the assets vector, not copies of the assets.
  auto visible =
      std::make_shared<const std::vector<std::size_t>>(view.catalogue.visible_indices(cx.app()));
  const auto columns = static_cast<std::size_t>(grid_columns(window.viewport_size().width, wide));
  // Rounds up so a part-filled last row counts: 7 cards in 3 columns make (7 + 2) / 3 = 3 rows.
  const std::size_t rows = (visible->size() + columns - 1) / columns;
  gui::Div scroller = gui::div()
                          .id(gui::ElementId("library-assets-scroll"))
                          .flex_col()
                          .flex_grow()
                          .flex_basis(px(0))
                          .min_h(px(0))
                          .p(rems(1));
  if (rows > 0) {
    // The row builder holds a weak handle, so the list does not keep the view alive by itself.
    gui::WeakEntity<LibraryView> weak = cx.weak_entity();
    scroller.child(
        gui::uniform_list("library-grid", rows, kCardHeight + kCardGap,
                          [weak, visible, columns, wide](std::size_t begin, std::size_t end,
                                                         gui::Window& w, gui::App& app) {
                            // Stays empty if the update does not run, and the list then gets no
                            // rows for this range.
                            std::vector<gui::AnyElement> out;
                            (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                              for (std::size_t r = begin; r < end; ++r) {
                                // Each row is a gap taller than its cards, matching the fixed
                                // height given to the list. The two must stay equal, since the
                                // list works out row positions from that one number.
                                gui::Div row = gui::div()
                                                   .id(gui::ElementId("library-row", r))
                                                   .flex()
                                                   .flex_row()
                                                   .items_start()
                                                   .gap(px(kCardGap))
                                                   .h(px(kCardHeight + kCardGap));
                                // Positions of this frame's list: a newer list re-renders before it
                                // is read.
                                for (std::size_t i = r * columns;
                                     i < std::min(visible->size(), (r + 1) * columns); ++i)
                                  if (v.catalogue.library &&
                                      (*visible)[i] < v.catalogue.library->assets.size())
                                    row.child(view_card(
                                        v, v.catalogue.library->assets[(*visible)[i]], wide, w, c));
                                out.push_back(gui::into_element(std::move(row)));
                              }
                            });
                            return out;
                          })
            .track_scroll(view.catalogue.grid_scroll)
            .flex_grow()
            .min_h(px(0)));
  }
  // Two different empty states: a library without materials invites adding some, while one whose
  // materials are all filtered out says that nothing matches. Before the library has loaded,
  // neither is shown.
  if (view.catalogue.library && view.catalogue.library->assets.empty()) {
    scroller.child(
        ui::column()
            .gap(rems(0.5f))
            .padding_y(rems(2.5f))
            .child(ui::icon("cloud").size(px(36)).text_color(ui::color(0xA9B8C6)))
            .child(ui::text("把文件拖到这里，或点「＋ 添加」", 14, palette::kInk))
            .child(ui::text("PDF、PPT、图片、视频、课件文件夹或网页链接", 12, palette::kMuted)));
  } else if (view.catalogue.library && visible->empty()) {
    scroller.child(ui::text("没有符合条件的素材", 13, palette::kMuted).padding_y(rems(1.5f)));
  }
  return scroller;
}

gui::Div footer(LibraryView& view, Cx& cx) {
  // Looked up by id on every render, so a selection whose asset is gone falls back to the hint
  // text instead of pointing at old data.
  const Asset* chosen =
      view.catalogue.selected ? view.catalogue.find_asset(*view.catalogue.selected) : nullptr;
  gui::Div row =
      ui::row()
          .padding_x(rems(1))
          .padding_y(rems(0.75f))
          .gap(rems(0.5f))
          .border_t(1)
          .border_color(ui::color(palette::kBorder))
          .child(ui::text_string(chosen ? chosen->name : "双击素材预览，或拖到右侧备课区", 11,
                                 palette::kMuted)
                     .line_height(px(16))
                     .flex_grow()
                     .min_w(px(0))
                     .truncate());
  // A material without a ready version shows its name but gets no buttons, as there is nothing yet
  // to preview or add to a stage.
  if (!chosen || !chosen->current_version_id) return row;
  // The click handlers outlive this frame, and the pointer leads into a library that may be
  // replaced by then, so they capture a copy.
  const Asset asset = *chosen;
  row.child(ui::text_button(gui::ElementId("preview-selected"), "预览", false, cx,
                            [asset](LibraryView& v, gui::Window& w, Cx& c) {
                              if (v.task.busy) return;
                              v.open_viewer(asset, c);
                              // Moves the keyboard to the viewer once it is open; otherwise the
                              // keys would still go to the grid.
                              v.preview.viewer_focus.focus(w);
                            })
                .opacity(busy_opacity(view.task.busy)));
  const std::string add_label = fmt::format("加入{}", stage_name(view.editor.active_stage));
  row.child(ui::text_button(gui::ElementId("add-selected"), "", true, cx,
                            [asset](LibraryView& v, gui::Window&, Cx& c) {
                              if (v.task.busy) return;
                              // The stage is read at click time, while the label above was made
                              // from the stage at render time. A stage change has to re-render the
                              // screen for the two to agree.
                              v.add_asset_to_stage(asset, v.editor.active_stage, c);
                            })
                .flex_row()
                .items_center()
                .h(px(30))
                .padding_x(px(10))
                .padding_y(px(0))
                .text_color(gui::white())
                .whitespace_nowrap()
                .opacity(busy_opacity(view.task.busy))
                .child(gui::SharedString(add_label)));
  return row;
}

gui::Div materials_pane(LibraryView& view, bool wide, gui::Window& window, Cx& cx) {
  // The drop handler is kept by the element and gets only the app, so it reaches the view through
  // this weak handle.
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  return gui::div()
      .id(gui::ElementId("library-assets"))
      .flex_col()
      .flex_grow()
      .flex_shrink()
      .flex_basis(px(0))
      .min_w(px(0))
      .h_full()
      .bg(gui::white())
      .border(1)
      .border_color(ui::color(palette::kBorder))
      .rounded(rems(0.5f))
      .drag_over<gui::ExternalPaths>([](gui::StyleBuilder& s) {
        s.bg(ui::color(0xF7FAFD)).border_color(ui::color(palette::kAccent));
      })
      .on_drop<gui::ExternalPaths>(
          [weak](const gui::ExternalPaths& dropped, gui::Point, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](LibraryView& v, Cx& c) {
              // Files dropped while a task is running are ignored, not queued.
              if (!v.task.busy) v.upload_paths(dropped.paths, c);
            });
          })
      .child(pane_header(view, wide, cx))
      .child(filter_row(view, cx))
      .child(grid_scroller(view, wide, window, cx))
      .child(footer(view, cx));
}

}  // namespace

gui::AnyElement LibraryView::render(gui::Window& window, Cx& cx) {
  const bool wide = window.viewport_size().width > kWideWindow;
  // Keys reach the screen from the start, before anything was clicked, and come back to it
  // when the viewer that held them closes.
  if (!window.focused() || (!preview.viewer && preview.viewer_focus.is_focused(window)))
    catalogue.grid_focus.focus(window);
  gui::Div root = gui::div()
                      .flex_col()
                      .size_full()
                      .position_relative()
                      .font_family("Segoe UI")
                      .text_color(ui::color(palette::kInk))
                      .track_focus(catalogue.grid_focus)
                      .on_key_down([weak = cx.weak_entity()](const gui::KeyDownEvent& e,
                                                             gui::Window& w, gui::App& app) {
                        // The result is carried out of the update through this flag. It stays
                        // false if the update does not run, and the key then travels on.
                        bool taken = false;
                        (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                          taken = v.screen_key(e.keystroke.key, w, c);
                        });
                        // Only keys that screen_key used are stopped; the rest go on to other
                        // handlers.
                        if (taken) w.stop_propagation();
                      });
  // The viewer's opaque backdrop covers the whole screen: what is under it keeps its layout and
  // its state but is not painted.
  if (!preview.viewer) root.bg(ui::color(palette::kScreen));
  // Hides a part without removing it, so closing the viewer brings back the same layout.
  // Everything that sits under the viewer has to be added through this helper.
  const auto under = [&](gui::Div part) {
    if (preview.viewer) part.invisible();
    return part;
  };
  root.child(under(header(*this, cx)));
  // A status that is neither an error nor part of a running task is not shown, even though its
  // text is still set.
  if (!task.status.empty() && (task.status_error || task.busy)) {
    root.child(under(
        ui::text_string(task.status, 12, task.status_error ? palette::kError : palette::kAccent)
            .padding_x(rems(1.5f))
            .padding_y(rems(0.5f))));
  }
  root.child(under(gui::div()
                       .flex()
                       .flex_row()
                       .items_start()
                       .flex_grow()
                       .flex_basis(px(0))
                       .min_h(px(0))
                       .p(rems(1.5f))
                       .gap(rems(1.5f))
                       .child(materials_pane(*this, wide, window, cx))
                       .child(preparation_pane(*this, wide, cx))));
  // The overlays are added after the normal content, and the viewer after the dialog, so that
  // order decides which lies on top if both are open.
  if (adding.dialog) root.child(dialog_overlay(*this, cx));
  if (preview.viewer) root.child(viewer_overlay(*this, cx));
  return gui::into_element(std::move(root));
}

// Returns true when the key was used, even if nothing changed, so that the caller stops it. Escape
// is handled before the focus test and therefore also works from the search box.
bool LibraryView::screen_key(const std::string& key, gui::Window& window, Cx& cx) {
  if (key == "escape") {
    // With nothing open, escape is passed on. Otherwise one press closes the dialog, the card menu
    // and the add menu together.
    if (!adding.dialog && !catalogue.card_menu && !adding.add_menu_open) return false;
    adding.dialog.reset();
    catalogue.card_menu.reset();
    adding.add_menu_open = false;
    cx.notify();
    return true;
  }
  // Only the grid itself: arrows typed in the search box move its caret.
  if (!catalogue.grid_focus.is_focused(window)) return false;
  if (key == "left" || key == "right") {
    // Steps through the neighbours supplied by the catalogue. Where there is none, the selection
    // stays and the arrow is still taken.
    if (auto next =
            catalogue.neighbour_asset(catalogue.selected, key == "left" ? -1 : 1, cx.app())) {
      catalogue.selected = next->id;
      cx.notify();
    }
    return true;
  }
  if (key == "enter" || key == "space") {
    // Among all materials: one the filter hides now may still be the selection.
    if (catalogue.library && catalogue.selected) {
      if (const Asset* asset = catalogue.find_asset(*catalogue.selected)) {
        // Copied before open_viewer, which changes the view the pointer leads into.
        const Asset chosen = *asset;
        open_viewer(chosen, cx);
        preview.viewer_focus.focus(window);
      }
    }
    // Taken even without a selection, so enter and space do nothing else while the grid has the
    // focus.
    return true;
  }
  return false;
}

// Up and down turn pages within the open material, while left and right move to another one. As in
// screen_key, the result says whether the key was used, not whether a page or material was there
// to move to.
bool LibraryView::viewer_key(const std::string& key, Cx& cx) {
  if (key == "up" || key == "pageup") {
    turn_viewer_page(-1, cx);
  } else if (key == "down" || key == "pagedown") {
    turn_viewer_page(1, cx);
  } else if (key == "left") {
    step_viewer(-1, cx);
  } else if (key == "right") {
    step_viewer(1, cx);
  } else if (key == "escape") {
    close_viewer(cx);
  } else {
    return false;
  }
  return true;
}

}  // namespace library
