#pragma once
// Screen sharing in the classroom window: the picker of screens and windows, the card the
// sharing user sees, and the view of someone else's share. Built from what the call host
// listed, so they need no call; the caller's handlers start or stop the share.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace workspace::classroom_screen {

// One screen or window the call host offered, with the index it knows it by.
struct Source {
  std::uint32_t index = 0;
  std::string name;
  gui::Image thumbnail;  // null when the host had none
  bool window = false;
};

inline constexpr const char* kNoSourcesText = "没有找到可以共享的屏幕或窗口";
inline constexpr const char* kPermissionTitle = "需要允许佩露中文录制屏幕";
// The system's own share prompt decides here; there are no settings to open.
inline constexpr const char* kPermissionHint =
    "请在系统弹出的共享询问中允许佩露中文，然后重新点击「共享屏幕」。";

// The dialog's width and maximum height over a board viewport of that size.
float picker_width(float board_width);
float picker_max_height(float board_height);
// "{name}正在共享屏幕", "对方" when the sharer is not among the members.
std::string sharer_caption(const std::optional<std::string>& sharer_name);

// Someone else's share over the board: the picture scaled to the panel, or the waiting line.
gui::Div remote_share_view(const gui::Image& frame, const std::optional<std::string>& sharer_name);

namespace detail {
gui::Div thumbnail_area(const gui::Image& thumbnail);
gui::Div tile_name(std::string name);
gui::Div section_column(const char* title);
gui::Div own_card_body(std::string_view screen_name);
gui::Div dialog_body(gui::Div title_row, gui::Div body, float width, float max_height);
}  // namespace detail

// A 200-wide tile "screen-source" with the source's index; a click picks it.
template <class V, class Pick>
gui::Div source_tile(const Source& source, gui::Context<V>& cx, Pick on_pick) {
  const std::uint32_t index = source.index;
  return ui::button_shell(gui::ElementId("screen-source", index), cx,
                          [index, on_pick](V& v, gui::Window& w, gui::Context<V>& c) {
                            on_pick(v, index, w, c);
                          })
      .flex_col()
      .w(gui::px(200))
      .p(gui::px(0))
      .gap(gui::rems(0.375f))
      .border_color(gui::transparent_black())
      .hover([](gui::StyleBuilder& s) { s.bg(ui::color(0xEAF2F9)); })
      .child(detail::thumbnail_area(source.thumbnail))
      .child(detail::tile_name(source.name));
}

// The titled column of one kind's tiles, wrapped in rows; nothing when none is of that kind.
template <class V, class Pick>
std::optional<gui::Div> source_section(std::span<const Source> sources, bool windows,
                                       const char* title, gui::Context<V>& cx, Pick on_pick) {
  gui::Div tiles = ui::row().flex_wrap().items_start().gap(gui::rems(0.75f));
  bool any = false;
  for (const Source& source : sources) {
    if (source.window != windows) continue;
    tiles.child(source_tile(source, cx, on_pick));
    any = true;
  }
  if (!any) return std::nullopt;
  return detail::section_column(title).child(std::move(tiles));
}

// The picker dialog over the window: a press outside it or "close-screen-picker" closes it.
template <class V, class Pick, class Close>
gui::Div source_picker(std::span<const Source> sources, bool permission, float board_width,
                       float board_height, gui::Context<V>& cx, Pick on_pick, Close on_close) {
  gui::Div body = ui::column().gap(gui::rems(1));
  if (!permission) {
    body.child(ui::text(kPermissionTitle, 14, ui::palette::kInk).font_weight(ui::kSemibold))
        .child(ui::text(kPermissionHint, 12, ui::palette::kMuted));
  } else if (sources.empty()) {
    body.child(ui::text(kNoSourcesText, 12, ui::palette::kMuted));
  } else {
    gui::Div list = ui::column().id("screen-sources").gap(gui::rems(1.25f));
    if (auto screens = source_section(sources, false, "屏幕", cx, on_pick))
      list.child(std::move(*screens));
    if (auto windows = source_section(sources, true, "窗口", cx, on_pick))
      list.child(std::move(*windows));
    body.child(std::move(list));
  }
  gui::Div title =
      ui::row()
          .gap(gui::rems(0.5f))
          .child(ui::text("选择要共享的内容", 15, ui::palette::kInk).font_weight(ui::kSemibold))
          .child(gui::div().flex_1())
          .child(ui::icon_label_button("close-screen-picker", "close", "取消", false, false, cx,
                                       on_close));
  gui::Div dialog = detail::dialog_body(std::move(title), std::move(body),
                                        picker_width(board_width), picker_max_height(board_height));
  dialog.on_mouse_down_out(
      [weak = cx.weak_entity(), on_close](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
        (void)weak.update(a, [&](V& v, gui::Context<V>& c) { on_close(v, w, c); });
        w.stop_propagation();
      });
  return gui::div()
      .id("screen-picker")
      .absolute()
      .inset(gui::px(0))
      .occlude()
      .bg(gui::rgba(0x0000004D))
      .flex()
      .items_center()
      .justify_center()
      .child(std::move(dialog));
}

// The sharing user's card: what is shared and "stop-share".
template <class V, class Stop>
gui::Div own_share_card(std::string_view screen_name, gui::Context<V>& cx, Stop on_stop) {
  return detail::own_card_body(screen_name)
      .child(ui::text_button("stop-share", "结束共享", true, cx, on_stop).self_center());
}

}  // namespace workspace::classroom_screen
