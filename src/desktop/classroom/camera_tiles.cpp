/*
 * Turns the call's feeds and the room's member rows into the column of camera tiles.
 * `camera_column` makes a tile for each feed; `camera_tile` first merges member row and call voice
 * into `TileFacts`, then draws picture or status text, badges, network chip, name and stars from
 * them. Control runs back through the view: hover callbacks write its two hover keys, and the next
 * render compares those keys with the tile's own to decide whether the action bar is shown. The
 * teacher's buttons emit events and change nothing here.
 */
#include "desktop/classroom/camera_tiles.hpp"

#include <algorithm>
#include <utility>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/scene/web/occluder.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using media_diagnostics::CameraHealth;

std::uint8_t call_quality(std::uint64_t phase, std::uint64_t rtt, std::uint64_t loss) {
  // A round trip of 0 is taken as not yet measured, not as a perfect line. After that both figures
  // must pass: 149 ms with 4 % loss gives 3, the same time with 5 % gives 2, and 400 ms or 15 %
  // gives 1 however good the other figure is.
  if (phase != 2 || rtt == 0) return 0;
  if (rtt < 150 && loss < 5) return 3;
  if (rtt < 400 && loss < 15) return 2;
  return 1;
}

const char* own_tile_text(CameraHealth health) {
  // There is no default label, so a compiler that checks enum switches can point at a value left
  // out. Such a value ends at the empty text below the switch.
  switch (health) {
    case CameraHealth::Off:
      return "摄像头已关闭";
    case CameraHealth::Connecting:
      return "正在连接音视频…";
    case CameraHealth::PermissionPending:
      return "等待摄像头授权…";
    case CameraHealth::PermissionDenied:
      return "摄像头未获系统授权";
    case CameraHealth::Starting:
      return "正在启动摄像头…";
    case CameraHealth::Live:
      return "";
    case CameraHealth::Missing:
      return "未检测到摄像头";
    case CameraHealth::SelectedMissing:
      return "所选摄像头未连接";
    case CameraHealth::SelectionFailed:
      return "无法启用所选摄像头";
    case CameraHealth::NoFrames:
      return "摄像头没有画面";
    case CameraHealth::Interrupted:
      return "摄像头画面已中断";
  }
  return "";
}

TileFacts participant_tile(std::span<const workspace::room::LiveParticipant> members,
                           const std::string& own_user_id, const std::string& user_id,
                           const CallVoice& voice) {
  TileFacts f;
  f.own = user_id == own_user_id;
  // The call gives one muted flag and one speaking flag for the remote side, so all tiles that are
  // not the user's own share them.
  const bool call_mic_off = f.own ? !voice.mic_on : voice.remote_muted;
  const auto it =
      std::ranges::find(members, user_id, &workspace::room::LiveParticipant::vendor_user_id);
  // A row without a media binding never stands for a feed.
  if (!user_id.empty() && it != members.end()) {
    // The row is copied into the facts, so they do not depend on the span's storage afterwards.
    f.member = *it;
    f.name = it->label;
    // Either cause is enough for the crossed-out microphone: the class withholds audio, or the
    // call reports it off. Without a member row the call's word alone counts.
    f.mic_off = !it->can_publish_audio || call_mic_off;
  } else {
    f.name = f.own ? "我" : "对方";
    f.mic_off = call_mic_off;
  }
  f.speaking = f.own ? voice.local_speaking : voice.remote_speaking;
  return f;
}

gui::Div icon_badge(const char* icon, std::uint32_t rgb) {
  return ui::row()
      .size(px(18))
      .flex_shrink_0()
      .rounded(px(4))
      .bg(gui::rgba(0x14202DC0))
      .items_center()
      .justify_center()
      .child(ui::icon(icon).size(px(12)).text_color(ui::color(rgb)));
}

gui::Div signal_bars(std::uint8_t level, std::uint32_t rgb) {
  gui::Div bars = ui::row().id("signal-bars").items_end().gap(px(1.5f));
  // Heights grow by 3.5 px a bar: 5, 8.5 and 12 px. Level 2 colours the first two and leaves the
  // third grey; level 0 leaves all three grey.
  for (std::uint8_t i = 0; i < 3; ++i)
    bars.child(gui::div()
                   .id(gui::ElementId(gui::SharedString("signal-bar"), i))
                   .w(px(3))
                   .h(px(5 + 3.5f * i))
                   .rounded(px(1))
                   .bg(ui::color(i < level ? rgb : 0x55606A)));
  return bars;
}

gui::Div name_tag(const std::string& name, bool mic_off, bool speaking) {
  // A muted microphone outranks speaking, so a speaking flag that is still set cannot turn the
  // crossed-out icon green.
  const std::uint32_t mark = mic_off ? 0xE5958D : speaking ? 0x8FD0A8 : 0xDFE7EE;
  return ui::row()
      .id("name-tag")
      .items_center()
      .gap(px(4))
      .padding_x(px(6))
      .padding_y(px(2))
      .rounded(px(4))
      .max_w(px(128))  // leaves the tile's lower right corner free for the network note and stars
      .bg(gui::rgba(0x14202DA8))
      .child(
          gui::div()
              .id(mic_off ? "mic-off" : "mic")
              .flex_shrink_0()
              .child(
                  ui::icon(mic_off ? "mic-off" : "mic").size(px(12)).text_color(ui::color(mark))))
      .child(ui::text_string(name, 11, 0xF1F5FA).min_w(px(0)).truncate());
}

std::vector<gui::AnyElement> student_grant_buttons(const std::string& participant_id, bool mic_on,
                                                   bool operation, TileCx& cx) {
  std::vector<gui::AnyElement> buttons;
  // Each permission button captures the value it was drawn with and sends its opposite. The button
  // itself does not flip: its look changes when the tile is rebuilt from newer member data.
  buttons.push_back(gui::into_element(ui::icon_label_button(
      "action-operation", "pen", operation ? "收回授权" : "授权学生操作：写字、点课件、播放视频",
      operation, true, cx, [participant_id, operation](ClassroomView&, gui::Window&, TileCx& vcx) {
        vcx.emit(ClassroomEvent{SetPermission{participant_id, "operation", !operation}});
        vcx.notify();
      })));
  buttons.push_back(gui::into_element(ui::tinted_icon_button(
      "action-audio", mic_on ? "mic" : "mic-off",
      mic_on ? "关闭学生的麦克风" : "学生的麦克风已关闭，点击打开", false,
      mic_on ? ui::palette::kDarkIcon : 0xE5958D, ui::palette::kDarkIconHover, cx,
      [participant_id, mic_on](ClassroomView&, gui::Window&, TileCx& vcx) {
        vcx.emit(ClassroomEvent{SetPermission{participant_id, "audio", !mic_on}});
        vcx.notify();
      })));
  buttons.push_back(gui::into_element(
      ui::icon_label_button("action-reward", "star", "奖励一颗小星星", false, true, cx,
                            [participant_id](ClassroomView&, gui::Window&, TileCx& vcx) {
                              vcx.emit(ClassroomEvent{GiveReward{participant_id}});
                              vcx.notify();
                            })));
  return buttons;
}

namespace {

// Entering writes the key; leaving clears it only while it is still this key, so moving from
// one tile onto another never loses the other's.
auto hover_writer(std::string key, bool bar, TileCx& cx) {
  // The callback outlives the render that made it, hence its own copy of the key and a weak
  // handle; once the view is gone the update is skipped.
  return [weak = cx.weak_entity(), key = std::move(key), bar](bool entered, gui::Window&,
                                                              gui::App& app) {
    (void)weak.update(app, [&](ClassroomView& v, TileCx& vcx) {
      // Tile and bar write separate slots under the same key, so leaving the tile for its bar
      // clears the tile's slot but not the bar's.
      std::optional<std::string>& slot = bar ? v.hovered_bar_key : v.hovered_key;
      if (entered)
        slot = key;
      else if (slot == key)
        slot.reset();
      vcx.notify();
    });
  };
}

std::uint32_t quality_colour(std::uint8_t quality) {
  // Quality 0 would also get the last colour, but the tile draws no chip for it.
  return quality == 3 ? 0x9EC694 : quality == 2 ? 0xE5CB72 : 0xE0ABA6;
}

}  // namespace

gui::Div video_window_bar(const std::string& key, float top, float width,
                          std::vector<gui::AnyElement> children, TileCx& cx) {
  return ui::row()
      .id(gui::ElementId("bar:" + key))
      .occlude()
      .absolute()
      .left(px(0))
      .top(px(top))
      .w(px(width))
      .h(px(44))
      .items_center()
      .gap(px(4))
      .padding_x(px(8))
      .rounded(px(6))
      .bg(gui::rgba(0x1F2529F0))
      .on_hover(hover_writer(key, true, cx))
      .children(std::move(children));
}

std::string tile_hover_key(const std::string& user_id) {
  return "tile:" + user_id;
}

gui::Div camera_tile(const CameraFeed& feed, std::size_t index, bool on_board, const TileInputs& in,
                     TileCx& cx) {
  const TileFacts f = participant_tile(in.members, in.own_user_id, feed.user_id, in.voice);
  gui::Div tile = gui::div()
                      .id(gui::ElementId(gui::SharedString("camera"), index))
                      .w(px(220))
                      .h(px(124))
                      .flex_shrink_0()
                      .position_relative()
                      .rounded(rems(0.375f))
                      .bg(ui::color(0x303637))
                      .border(2)
                      .border_color(f.speaking ? ui::color(0x8FD0A8) : gui::transparent_black());
  if (f.speaking) tile.child(gui::div().id("speaking-ring"));

  // Picture or why there is none.
  if (feed.frame) {
    tile.child(gui::div()
                   .id("tile-picture")
                   .size_full()
                   .child(gui::img(feed.frame).size_full().rounded(rems(0.375f))));
  } else {
    // The own tile names the camera's trouble, any other tile gets the fixed waiting text. A live
    // own camera without a frame yields an empty text, so the overlay stays bare.
    const char* text = f.own ? own_tile_text(in.camera_health) : kRemoteTileText;
    gui::Div overlay =
        ui::row().id("tile-status").absolute().inset(px(0)).items_center().justify_center();
    if (*text != '\0') overlay.child(ui::text(text, 11, 0xAAB8C6));
    tile.child(std::move(overlay));
  }

  // Badges.
  gui::Div badges = ui::row().absolute().top(px(5)).left(px(5)).items_center().gap(rems(0.25f));
  // One camera badge at most: a permission withheld by the class comes before the own camera
  // merely being off. The second test is also reached when no member row was found.
  if (f.member && !f.member->can_publish_video)
    badges.child(icon_badge("camera-off", 0xE5958D).id("badge-camera-off"));
  else if (f.own && !in.camera_on)
    badges.child(icon_badge("camera-off", 0xC5D4E3).id("badge-camera-off-own"));
  if (f.member && f.member->hand_raised)
    badges.child(icon_badge("hand", 0xF0D27A).id("badge-hand"));
  // The pen marks a granted right, so a teacher's tile goes without it even if the row says
  // operation is allowed.
  if (f.member && !f.member->is_teacher && f.member->operation_allowed)
    badges.child(icon_badge("pen", 0x9EC694).id("badge-pen"));
  tile.child(std::move(badges));

  // Network.
  if (in.quality != 0) {
    gui::Div chip = ui::row()
                        .id("network-chip")
                        .absolute()
                        .top(px(5))
                        .right(px(5))
                        .items_end()
                        .gap(px(1.5f))
                        .h(px(18))
                        .padding_x(px(4))
                        .padding_y(px(3))
                        .rounded(px(4))
                        .bg(gui::rgba(0x14202DC0))
                        .child(signal_bars(in.quality, quality_colour(in.quality)));
    // The figures, such as "420ms 16%", are added at the lowest quality alone; at 2 and 3 the bars
    // have to do.
    if (in.quality == 1)
      chip.child(ui::text_string(std::to_string(in.rtt) + "ms " + std::to_string(in.loss) + "%", 9,
                                 0xE0ABA6)
                     .id("network-figures")
                     .pl(px(2)));
    tile.child(std::move(chip));
  }

  tile.child(gui::div().absolute().left(px(6)).bottom(px(6)).child(
      name_tag(f.name, f.mic_off, f.speaking)));

  gui::Div corner = ui::row().absolute().right(px(6)).bottom(px(6)).items_center().gap(px(4));
  // Quality is one figure for the whole call, so the chip is the same on each tile; these words
  // are kept off the user's own.
  if (!f.own && in.quality == 1) corner.child(ui::text("网络差", 10, 0xE0ABA6).id("network-poor"));
  if (f.member && f.member->reward_count != 0)
    corner.child(ui::row()
                     .id("star-badge")
                     .items_center()
                     .gap(px(2))
                     .padding_x(px(4))
                     .rounded(px(4))
                     .bg(gui::rgba(0x14202DA8))
                     .child(ui::icon("star").size(px(11)).text_color(ui::color(0xF0C75A)))
                     .child(ui::text_string(std::to_string(f.member->reward_count), 10, 0xF0C75A)));
  tile.child(std::move(corner));

  // Actions, on hover.
  const std::string key = tile_hover_key(feed.user_id);
  std::vector<gui::AnyElement> actions;
  const LiveDrag drag{feed.room_key, feed.user_id};
  // Placing is left out once the feed has a window on the board, and while a remote screen is
  // shown.
  if (!in.student_view && !in.remote_screen && !on_board)
    actions.push_back(gui::into_element(
        ui::icon_label_button("action-place", "expand", "放到白板，放大看", false, true, cx,
                              [drag](ClassroomView& v, gui::Window&, TileCx& vcx) {
                                v.place_live_video(drag, std::nullopt, vcx);
                              })));
  // These buttons need a member row, because the events carry its id. The microphone state handed
  // over is the one the tile shows, permission and call taken together.
  if (f.member && in.teacher_controls && !f.member->is_teacher && !f.own) {
    for (gui::AnyElement& b :
         student_grant_buttons(f.member->id, !f.mic_off, f.member->operation_allowed, cx))
      actions.push_back(std::move(b));
  }
  // The bar starts at 120 px in a tile 124 px high. The 4 px overlap lets the pointer reach the
  // bar without crossing a gap, and either hover slot keeps it open.
  if ((in.hovered_key == key || in.hovered_bar_key == key) && !actions.empty())
    tile.child(video_window_bar(key, 120, 220, std::move(actions), cx));

  tile.on_hover(hover_writer(key, false, cx));
  // The drag carries the room key and user id, not the picture, so the drop target looks the feed
  // up by its key.
  if (!in.student_view)
    tile.cursor_pointer().on_drag<LiveDrag>(
        drag, [](const LiveDrag&, gui::Point, gui::Window&, gui::App& app) -> gui::AnyView {
          return app.new_entity<LiveDragBadge>(LiveDragBadge{});
        });
  return tile;
}

gui::Div camera_column(std::span<const CameraFeed> feeds, const std::vector<bool>& on_board,
                       const TileInputs& in, TileCx& cx) {
  gui::Div column = ui::column()
                        .id("camera-column")
                        .absolute()
                        .left(px(12))
                        .top(px(12))
                        .w(px(220))
                        .gap(rems(0.5f));
  // The placeholder has a tile's size, 220 × 124 px, so the first real tile takes exactly its
  // place.
  if (feeds.empty()) {
    return std::move(column).child(
        ui::column()
            .id("camera-placeholder")
            .w(px(220))
            .h(px(124))
            .rounded(rems(0.375f))
            .bg(ui::color(0x303637))
            .items_center()
            .justify_center()
            .gap(px(8))
            .child(ui::icon("camera").size(px(22)).text_color(ui::color(0x7F90A1)))
            .child(ui::text("课堂音视频", 11, 0x98A9B9)));
  }
  // A flag list shorter than the feeds is allowed: feeds past its end count as not on the board.
  for (std::size_t i = 0; i < feeds.size(); ++i)
    column.child(camera_tile(feeds[i], i, i < on_board.size() && on_board[i], in, cx));
  return column;
}

}  // namespace classroom
