// The two overlays of the library screen: the modal dialog (web link, rename, delete) and the
// full-screen material viewer with its paging between materials and PDF pages.
#include <fmt/format.h>

#include <algorithm>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/elements/canvas.hpp"
#include "desktop/library/presentation.hpp"
#include "desktop/library/screen_parts.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace library {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = LibraryView::Cx;

namespace {

float dimmed(bool busy) {
  return busy ? 0.5f : 1.0f;
}

std::vector<gui::BoxShadow> extra_large_shadow() {
  return {{{0, 20}, 25, -5, gui::rgba(0x0000001A)}, {{0, 8}, 10, -6, gui::rgba(0x0000001A)}};
}

// The busy test runs when the button is pressed, not when it is drawn, so a task that started
// after the last render still blocks the click. `opacity` is only the look: the caller passes the
// dimmed value, and the click is guarded whatever it passes.
gui::Div primary(const char* id, const char* label, float opacity, Cx& cx,
                 std::function<void(LibraryView&, gui::Window&, Cx&)> run) {
  return ui::text_button(gui::ElementId(id), label, true, cx,
                         [run](LibraryView& v, gui::Window& w, Cx& c) {
                           if (!v.task.busy) run(v, w, c);
                         })
      .opacity(opacity);
}

constexpr std::uint32_t kDark = 0xC9D3DD;

// Unlike primary, this button does not look at the task: closing, paging and stepping through
// materials go on working while one runs.
gui::Div dark_button(const char* id, const char* icon, const char* label, float opacity, Cx& cx,
                     std::function<void(LibraryView&, Cx&)> run) {
  return ui::icon_label_button(gui::ElementId(id), icon, gui::SharedString(label), false, true, cx,
                               [run](LibraryView& v, gui::Window&, Cx& c) { run(v, c); })
      .opacity(opacity);
}

// `present` changes only how the button looks. A press on a faded one still calls step_viewer with
// `delta`, so the end of the list is step_viewer's to handle.
gui::Div neighbour_button(const char* id, const char* icon, const char* label, bool present,
                          int delta, Cx& cx) {
  return dark_button(id, icon, label, present ? 1.0f : 0.2f, cx,
                     [delta](LibraryView& v, Cx& c) { v.step_viewer(delta, c); })
      .size(px(44))
      .rounded(px(9999))
      .bg(gui::rgba(0xFFFFFF14))
      .self_center();
}

// The zero basis and zero minimum width let the stage take the width the neighbour buttons leave,
// however wide its content is, instead of pushing them out of the row.
gui::Div stage_content() {
  gui::Div stage = gui::div()
                       .id(gui::ElementId("viewer-stage"))
                       .flex()
                       .items_center()
                       .justify_center()
                       .flex_grow()
                       .flex_basis(px(0))
                       .min_w(px(0))
                       .h_full();
  return stage;
}

// The picture fitted into its box, its proportions kept, centred, drawn by the view from its
// display-size copy.
gui::Div viewer_picture(gui::Image image, Cx& cx) {
  // The canvas paints later, outside this call, so it holds the view weakly and reaches it through
  // update. The image handle is moved into the closure, which keeps it for as long as the canvas
  // may paint.
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  return gui::div().size_full().child(
      gui::canvas([](gui::Bounds b, gui::Window&, gui::App&) { return b; },
                  [image = std::move(image), weak](gui::Bounds, gui::Bounds& b, gui::Window& w,
                                                   gui::App& app) {
                    // A picture without width or height would make the divisions below divide by
                    // zero.
                    if (!image || image->width() <= 0 || image->height() <= 0) return;
                    // The smaller ratio wins, so the whole picture fits. A 1600 by 900 picture in
                    // an 800 by 800 box gets min(0.5, 0.89) = 0.5 and is drawn at 800 by 450. A
                    // picture smaller than the box is enlarged the same way.
                    const float scale =
                        std::min(b.size.width / static_cast<float>(image->width()),
                                 b.size.height / static_cast<float>(image->height()));
                    const gui::Size size{image->width() * scale, image->height() * scale};
                    // Half the spare room goes on each side: in an 800 by 800 box a drawn height
                    // of 450 leaves 350, so the picture starts 175 below the top.
                    const gui::Point at{b.origin.x + (b.size.width - size.width) / 2,
                                        b.origin.y + (b.size.height - size.height) / 2};
                    (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                      // The view gets the source image and the fitted rectangle and does the
                      // drawing, since it is the one that keeps the scaled copy.
                      v.paint_viewer_picture(image, gui::Bounds{at, size}, w, c);
                    });
                  })
          .size_full());
}

// `page` counts from zero while the text counts from one: page 0 of 12 reads "第 1 / 12 页". The
// last-page test is written as page + 1 < count because count is unsigned, and count - 1 would
// wrap round for a document without pages.
gui::Div pdf_view(const shown::Pdf& pdf, Cx& cx) {
  const auto count = pdf.document.pages.size();
  gui::Div area = gui::div()
                      .id(gui::ElementId("pdf-page"))
                      .flex()
                      .items_center()
                      .justify_center()
                      .flex_grow()
                      .flex_basis(px(0))
                      .min_h(px(0))
                      .w_full();
  // While the page has no image yet, a text takes its place and the paging buttons stay where they
  // are.
  if (pdf.image)
    area.child(viewer_picture(pdf.image, cx));
  else
    area.child(ui::text("正在翻页…", 13, kDark));
  return ui::column()
      .items_stretch()
      .size_full()
      .gap(rems(0.75f))
      .child(std::move(area))
      .child(ui::row()
                 .justify_center()
                 .gap(rems(0.75f))
                 .child(dark_button("pdf-prev", "arrow", "上一页 ↑", pdf.page == 0 ? 0.3f : 1.0f,
                                    cx, [](LibraryView& v, Cx& c) { v.turn_viewer_page(-1, c); }))
                 .child(ui::text_string(fmt::format("第 {} / {} 页", pdf.page + 1, count), 12,
                                        0xDCE4EC))
                 .child(dark_button("pdf-next", "chevron", "下一页 ↓",
                                    pdf.page + 1 < count ? 1.0f : 0.3f, cx,
                                    [](LibraryView& v, Cx& c) { v.turn_viewer_page(1, c); })));
}

}  // namespace

// Needs an open dialog, because it reads view.adding.dialog without testing it. The dialog's kind
// fills the card and picks the action button; the cancel row and the backdrop are the same for all
// kinds.
gui::Div dialog_overlay(LibraryView& view, Cx& cx) {
  gui::Div card = ui::column()
                      .id(gui::ElementId("library-dialog-card"))
                      .items_stretch()
                      .w(px(420))
                      .p(rems(1.25f))
                      .gap(rems(0.75f))
                      .bg(gui::white())
                      .rounded(rems(0.5f))
                      .shadow(extra_large_shadow());
  auto title = [](std::string text) {
    return ui::text_string(std::move(text), 15, palette::kInk).font_weight(600);
  };
  gui::Div action;
  // The inputs are the view's own fields, placed in the card on each render, so what was typed
  // does not depend on the card being rebuilt.
  if (std::holds_alternative<dialog::Link>(*view.adding.dialog)) {
    card.child(title("添加网页链接")).child(view.adding.link_name).child(view.adding.link_url);
    card.child(
        ui::text("只保存网址；上课时每个人在自己的电脑上浏览，操作不同步。", 11, palette::kMuted));
    action = primary("save-web", "保存", dimmed(view.task.busy), cx,
                     [](LibraryView& v, gui::Window&, Cx& c) { v.save_web_link(c); });
  } else if (auto* rename = std::get_if<dialog::Rename>(&*view.adding.dialog)) {
    card.child(title("重命名素材")).child(view.adding.asset_name);
    card.child(ui::text("已经放进备课的条目保留原来的名称。", 11, palette::kMuted));
    // Copied for the button, which outlives this call: cancelling resets the dialog, and a pointer
    // into it would then dangle.
    const Asset asset = rename->asset;
    action = primary("save-rename", "保存", dimmed(view.task.busy), cx,
                     [asset](LibraryView& v, gui::Window&, Cx& c) { v.rename_asset(asset, c); });
  } else {
    // The last kind is taken without a test, so a new dialog kind needs its own branch above;
    // std::get would throw on it here.
    const Asset asset = std::get<dialog::Delete>(*view.adding.dialog).asset;
    card.child(title(fmt::format("删除「{}」？", asset.name)));
    card.child(ui::text(
        "删除后素材库里不再显示，也不能再放进备课。放进过备课（包括已发布）的素材不能删除。", 12,
        palette::kMuted));
    // Drawn at full opacity even during a task, yet primary still ignores the press while one
    // runs.
    action = primary("confirm-delete", "删除", 1.0f, cx,
                     [asset](LibraryView& v, gui::Window&, Cx& c) { v.delete_asset(asset, c); })
                 .bg(ui::color(palette::kError))
                 .border_color(ui::color(palette::kError))
                 .hover([](gui::StyleBuilder& s) { s.bg(ui::color(0x9C3535)); });
  }
  card.child(ui::row()
                 .gap(rems(0.5f))
                 .child(gui::div().flex_grow())
                 .child(ui::text_button(gui::ElementId("dialog-cancel"), "取消", false, cx,
                                        [](LibraryView& v, gui::Window&, Cx& c) {
                                          // The dialog cannot be cancelled from here during a
                                          // task; the button is dimmed to show it.
                                          if (v.task.busy) return;
                                          v.adding.dialog.reset();
                                          // Resetting the dialog changes only state; notify asks
                                          // for the render that takes the overlay away.
                                          c.notify();
                                        })
                            .opacity(dimmed(view.task.busy)))
                 .child(std::move(action)));
  // The backdrop takes the clicks meant for the screen below.
  return gui::div()
      .id(gui::ElementId("library-dialog"))
      .absolute()
      .inset(px(0))
      .flex()
      .items_center()
      .justify_center()
      .bg(gui::rgba(0x16202B99))
      .occlude()
      // A press beside the card keeps the keys with the screen, so Escape still closes it.
      .on_mouse_down(
          gui::MouseButton::Left,
          cx.listener([](LibraryView& v, const gui::MouseDownEvent&, gui::Window& w, Cx&) {
            // Takes the focus only when nothing holds it, so an input that is being typed in keeps
            // it.
            if (!w.focused()) v.catalogue.grid_focus.focus(w);
          }))
      .child(std::move(card));
}

// Needs an open viewer, which it reads without testing. The neighbours and the position come from
// the assets visible in the grid at this render, so a change in what the grid shows moves them
// too.
gui::Div viewer_overlay(LibraryView& view, Cx& cx) {
  const Viewer& viewer = *view.preview.viewer;
  const auto visible = view.catalogue.visible_assets(cx.app());
  // Looked up by id, as the viewer holds its own copy of the asset. The asset may be missing from
  // the visible ones; the viewer then still shows it, with both neighbours faded and no position.
  const auto at = std::ranges::find(visible, viewer.asset.id, &Asset::id);
  const bool listed = at != visible.end();
  // When the asset is not listed this equals the number of visible assets and is no position, so
  // each use below tests `listed` first. For the third of five, k is 2: both neighbours exist and
  // the text reads "第 3 / 5 个".
  const auto k = static_cast<std::size_t>(at - visible.begin());
  const bool has_previous = listed && k > 0;
  const bool has_next = listed && k + 1 < visible.size();
  const std::string subtitle = asset_subtitle(viewer.asset);
  const std::string position =
      listed && visible.size() > 1
          ? fmt::format("{} · 第 {} / {} 个", subtitle, k + 1, visible.size())
          : subtitle;
  gui::Div bar = ui::row()
                     .h(px(56))
                     .flex_shrink_0()
                     .padding_x(rems(1.25f))
                     .gap(rems(0.75f))
                     .child(ui::icon(kind_icon(viewer.asset.kind).icon)
                                .size(px(18))
                                .text_color(ui::color(0xDCE4EC)))
                     .child(ui::text_string(viewer.asset.name, 14, 0xF2F6F9)
                                .font_weight(600)
                                .min_w(px(0))
                                .truncate())
                     .child(ui::text_string(position, 12, 0x9FB0C0).whitespace_nowrap())
                     .child(gui::div().flex_grow());
  // A material still loading, or one that failed to load, cannot be added from the viewer.
  const bool showing = !std::holds_alternative<shown::Loading>(viewer.shown) &&
                       !std::holds_alternative<shown::Failed>(viewer.shown);
  // Adding also needs an open draft to add to.
  if (view.editor.draft && showing) {
    // The button keeps its own copy, because `viewer` refers to state that closing the viewer
    // destroys.
    const Asset asset = viewer.asset;
    bar.child(
        ui::text_button(gui::ElementId("viewer-add"), "", true, cx,
                        [asset](LibraryView& v, gui::Window&, Cx& c) {
                          // The stage is read when the button is pressed, while the label shows
                          // the stage of the last render.
                          if (!v.task.busy) v.add_asset_to_stage(asset, v.editor.active_stage, c);
                        })
            .h(px(30))
            .padding_x(px(10))
            .padding_y(px(0))
            .flex()
            .items_center()
            .self_center()
            .whitespace_nowrap()
            .text_color(gui::white())
            .opacity(dimmed(view.task.busy))
            .child(gui::SharedString(fmt::format("加入{}", stage_name(view.editor.active_stage)))));
  }
  bar.child(
      dark_button("viewer-close", "close", "关闭预览 Esc", 1.0f, cx, [](LibraryView& v, Cx& c) {
        v.close_viewer(c);
      }).self_center());

  gui::Div stage = stage_content();
  // Each kind of content picks its element at compile time. Video and web previews are views of
  // their own and are placed as they are. The last branch takes whatever remains and reads its
  // `message`, so a new kind without that field does not compile until it gets a branch.
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, shown::Loading>) {
          stage.child(ui::text("正在加载预览…", 13, kDark));
        } else if constexpr (std::is_same_v<T, shown::Image>) {
          stage.child(viewer_picture(s.image, cx));
        } else if constexpr (std::is_same_v<T, shown::Pdf>) {
          stage.child(pdf_view(s, cx));
        } else if constexpr (std::is_same_v<T, shown::Video> || std::is_same_v<T, shown::Web>) {
          stage.child(s.view);
        } else {
          stage.child(ui::text_string(s.message, 13, 0xF0A8A0));
        }
      },
      viewer.shown);

  // The key handler outlives this call, so it holds the view weakly as well.
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  return ui::column()
      .id(gui::ElementId("library-viewer"))
      .items_stretch()
      .track_focus(view.preview.viewer_focus)
      .absolute()
      .inset(px(0))
      .bg(ui::color(0x141C24))
      .occlude()
      .on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
        // Stays false when the view can no longer be updated, and the key then travels on.
        bool taken = false;
        (void)weak.update(app,
                          [&](LibraryView& v, Cx& c) { taken = v.viewer_key(e.keystroke.key, c); });
        // A key the viewer used stops here, so handlers further out do not act on it a second
        // time; any other key goes on to them.
        if (taken) w.stop_propagation();
      })
      .child(std::move(bar))
      .child(ui::row()
                 .flex_grow()
                 .flex_basis(px(0))
                 .min_h(px(0))
                 .padding_x(rems(1))
                 .pb(rems(1.25f))
                 .gap(rems(1))
                 .child(neighbour_button("viewer-prev", "arrow", "上一个 ←", has_previous, -1, cx))
                 .child(std::move(stage))
                 .child(neighbour_button("viewer-next", "chevron", "下一个 →", has_next, 1, cx)));
}

}  // namespace library
