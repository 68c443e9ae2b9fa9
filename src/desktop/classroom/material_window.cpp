/*
 * Draws the frame around a material on the board, with its title strip, controls, border and
 * resize handles, and the chips that stand for minimised materials. It also holds the view's
 * handlers that these elements call through a weak handle, and most of them update the board and
 * then ask for a redraw. A press on the title or a handle carries its direction packed in one
 * number, which `press_material` unpacks into a grip for the board. Minimising and restoring go to
 * the shared board when one is attached and change the local board otherwise. The locks decide
 * which elements are built at all.
 */
#include "desktop/classroom/material_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ClassroomView::Cx;
using scene::video::VideoCommand;

// --- handles

std::array<HandleBox, 8> resize_handle_boxes(float w, float h) {
  // Clockwise from the upper left, with y growing downwards: dx and dy name the side that the
  // handle moves, and 0 leaves that axis alone.
  static constexpr std::array<std::pair<std::int8_t, std::int8_t>, 8> kDirections = {
      {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
  // Start and length of a handle along one axis. A near-side handle starts `kHandleReach` outside
  // the edge, and a far-side one ends as far outside the other edge. A middle one keeps 4 free at
  // both ends, so on a length of 100 it runs from 4 to 96.
  auto span = [](int d, float length, float t) -> std::pair<float, float> {
    if (d < 0) return {-kHandleReach, t};
    if (d == 0) return {4, length - 8};
    return {length + kHandleReach - t, t};
  };
  std::array<HandleBox, 8> out;
  for (std::size_t i = 0; i < kDirections.size(); ++i) {
    const auto [dx, dy] = kDirections[i];
    // Corners are squares of 10 and sides are 9 thick; along its own edge a side ignores this
    // value and takes the edge's length.
    const float t = dx != 0 && dy != 0 ? 10 : 9;
    const auto [left, width] = span(dx, w, t);
    const auto [top, height] = span(dy, h, t);
    gui::Cursor cursor = gui::Cursor::ResizeLeftRight;
    if (dx == 0) cursor = gui::Cursor::ResizeUpDown;
    // Equal signs are the upper left and lower right corners, which share one diagonal; the other
    // two corners share the opposite one.
    if (dx != 0 && dy != 0)
      cursor = dx == dy ? gui::Cursor::ResizeDiagonal : gui::Cursor::ResizeAntiDiagonal;
    out[i] = {dx, dy, {{left, top}, {width, height}}, cursor};
  }
  return out;
}

// Bit 0 is set in every code, so a plain move is 1. The directions sit in the next two bytes: (-1,
// 1) becomes 0x1FF01. Going through uint8_t keeps a negative dx from spreading its sign bits into
// the byte of dy.
std::uint32_t gesture_code(int dx, int dy) {
  return 1u | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(dx)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(dy)) << 16);
}

// The inverse of `gesture_code`: the uint8_t cast drops the higher bytes and the int8_t cast
// brings the sign back, so 0x1FF01 gives -1 and 1. Two zeros make the first field false, which is
// a move and not a resize.
scene::Grip grip_of(std::uint32_t code) {
  const auto dx = static_cast<std::int8_t>(static_cast<std::uint8_t>(code >> 8));
  const auto dy = static_cast<std::int8_t>(static_cast<std::uint8_t>(code >> 16));
  return {dx != 0 || dy != 0, dx, dy};
}

// --- locks and kinds

WindowLocks window_locks(const scene::Board& b, const scene::Id& id) {
  // The window lock governs moving, resizing, minimising and closing. For a shared object the
  // controls follow the right to edit shared objects instead, so the two locks can differ; for
  // other objects they are the same.
  const bool window = b.is_locked(id);
  return {window, b.locks().shared_ids.contains(id) ? !b.locks().may_edit_shared : window};
}

const char* kind_icon(const scene::Board& b, const scene::SceneObject& o) {
  if (o.as<scene::ImageContent>()) return "image";
  if (o.as<scene::VideoContent>()) return "play";
  if (const auto* web = o.as<scene::WebContent>()) {
    // A page that is already hosted tells its kind itself. Before that the stored source decides,
    // and anything but a plain address counts as courseware.
    const auto host = b.embedded().page_hosts.find(o.id);
    const bool courseware = host != b.embedded().page_hosts.end()
                                ? host->second.courseware()
                                : !std::holds_alternative<scene::PlainAddress>(web->source);
    return courseware ? "slides" : "globe";
  }
  // PDFs end up here, along with any content not tested above.
  return "file";
}

// --- texts and targets

namespace {

std::uint64_t whole_seconds(double t) {
  if (!(t > 0)) return 0;  // negative and NaN
  // This is 2 to the power of 64. Casting a double that large, or infinity, to the integer type is
  // undefined behaviour, so the result is capped first.
  if (t >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(t);
}

// Minutes run on past 59 and there is no hour field: 3725 seconds read "62:05".
std::string minutes_seconds(double t) {
  const std::uint64_t s = whole_seconds(t);
  // The largest capped value has 18 digits of minutes, so the text with its colon, seconds and
  // terminator fits easily.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return buffer;
}

// The pointer leads into the board's own map and is null when the object has no player, so callers
// use it at once and do not keep it.
const scene::VideoPlayer* player_of(const scene::Board& b, const scene::Id& id) {
  const auto it = b.embedded().videos.find(id);
  return it == b.embedded().videos.end() ? nullptr : &it->second;
}

}  // namespace

// Fractions are cut off, so 75.9 of 200 gives "01:15 / 03:20". A length that is still NaN shows as
// "00:00".
std::string play_time(double position, double duration) {
  return minutes_seconds(position) + " / " + minutes_seconds(duration);
}

// Stops at the start: from 3 seconds it goes to 0.
double seek_back(double position) {
  return std::max(position - 5, 0.0);
}

double seek_forward(double position, double duration) {
  const double target = position + 5;
  // From 98 seconds in a video of 100 the target 103 is cut to 100. With an unknown length there
  // is no end to stop at, so 103 stands.
  return std::isnan(duration) ? target : std::min(target, duration);
}

// These conditions mirror the ones under which `material_controls` returns something, so a change
// in one belongs in the other too.
bool has_controls(const scene::Board& b, const scene::SceneObject& o, bool) {
  if (o.as<scene::PdfContent>()) return b.pdf_page_info(o.id).has_value();
  if (o.as<scene::VideoContent>()) {
    const scene::VideoPlayer* p = player_of(b, o.id);
    return p && (!p->state.error.empty() || p->state.ready);
  }
  if (o.as<scene::WebContent>()) return b.embedded().page_hosts.contains(o.id);
  return false;
}

// --- the view's handlers

void ClassroomView::press_material(const scene::Id& id, gui::Point at, std::uint32_t code,
                                   gui::Window& window, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    // Comes before the lock test, so pressing a locked window still gives the board the keyboard
    // focus.
    window.focus(b.focus);
    if (b.is_locked(id)) return;
    // An open text edit is finished first, before the board starts a gesture on another object.
    b.texts().finish(b, bcx);
    b.press_handle(id, at, grip_of(code), bcx);
  });
  cx.notify();
}

void ClassroomView::minimize_material(const scene::Id& id, Cx& cx) {
  // With a link attached the local lists stay untouched here, even if the link offers no function
  // for it, because the class's state decides what is minimised.
  if (cloud) {
    if (cloud->minimize_material) cloud->minimize_material(id, true, cx.app());
  } else {
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      if (b.is_locked(id) || !b.model.doc.get(id)) return;
      std::vector<scene::Id> next = b.minimized;
      // A second minimise of the same object must not add its id twice, since each entry in this
      // list gets a chip.
      if (std::ranges::find(next, id) == next.end()) next.push_back(id);
      b.media().set_minimized(b, std::move(next), bcx);
      // Hidden in the document too: out of hit testing and the selection, its ink with it.
      std::erase(b.model.selection, id);
      b.set_object_hidden(id, true, bcx);
    });
  }
  cx.notify();
}

void ClassroomView::restore_material(const scene::Id& id, Cx& cx) {
  if (cloud) {
    if (cloud->minimize_material) cloud->minimize_material(id, false, cx.app());
  } else {
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      // Restoring undoes both halves of the local minimise: the entry in the minimised list and
      // the hidden mark in the document. Leaving either would give a chip for a visible window or
      // a window that does not return.
      if (b.is_locked(id)) return;
      std::vector<scene::Id> next = b.minimized;
      std::erase(next, id);
      b.media().set_minimized(b, std::move(next), bcx);
      std::vector<scene::Id> hidden = b.model.doc.hidden;
      std::erase(hidden, id);
      b.set_hidden(std::move(hidden), bcx);
      // Already on top: no order change and no undo entry.
      if (b.raise(id)) {
        b.model.finish_gesture();
        b.model.picked = id;
      }
      // Runs whether or not the order changed, because the object has become visible again in both
      // cases.
      b.objects_changed(bcx);
    });
  }
  cx.notify();
}

// Goes straight to the board, with or without a shared board attached, unlike minimising and
// restoring.
void ClassroomView::remove_material(const scene::Id& id, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) { b.delete_object(id, bcx); });
  cx.notify();
}

// The stepper passes -1 or 1; the limits at the first and last page are left to the board's
// reading part.
void ClassroomView::turn_pdf(const scene::Id& id, int delta, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.reading().turn_pdf_page(b, id, delta, bcx);
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::control_video(const scene::Id& id, VideoControl control, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    const scene::VideoPlayer* p = player_of(b, id);
    if (!p) return;
    // A copy, so the values used below stay the same while the command changes the player.
    const scene::video::VideoStatus s = p->state;
    switch (control) {
      case VideoControl::PlayPause:
        // The choice follows the player's state at the moment of the click, not the icon that was
        // last drawn.
        b.media().control_video(b, id, s.playing ? VideoCommand::Pause : VideoCommand::Play, 0,
                                bcx);
        break;
      case VideoControl::Back:
        b.media().control_video(b, id, VideoCommand::Seek, seek_back(s.position), bcx);
        break;
      case VideoControl::Forward:
        b.media().control_video(b, id, VideoCommand::Seek, seek_forward(s.position, s.duration),
                                bcx);
        break;
    }
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::set_material_sound(const scene::Id& id, bool muted, int level, Cx& cx) {
  // Clamped before the narrowing cast, since 300 would otherwise wrap to 44 and -5 to 251.
  const auto percent = static_cast<std::uint8_t>(std::clamp(level, 0, 100));
  // Test builds: a speaker that never mutes, a knob whose drag also writes on the board.
  if (PELU_FAULT("speaker_unmutes")) muted = false;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    if (PELU_FAULT("knob_drag_draws"))
      (void)b.insert_object(scene::TextContent{"·", 24, 0, false, {}}, "", 40, 40, std::nullopt,
                            bcx);
    // Both kinds share one volume control, so the presence of a player tells them apart; any other
    // id is treated as a page.
    if (b.embedded().videos.contains(id))
      b.media().set_video_sound(id, muted, percent, bcx);
    else
      b.media().set_page_volume(id, muted, percent, bcx);
  });
  cx.notify();
}

// The number is passed on unchanged. The controls in `material_controls` send 4 to start operating
// a page, 0 to end that and 1 to reload it.
void ClassroomView::web_action(const scene::Id& id, std::uint32_t action, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.media().activate_web_page(b, id, action, bcx);
  });
  cx.notify();
}

void ClassroomView::turn_courseware(const scene::Id& id, int delta, Cx& cx) {
  // The page answers with its new page, which the shared board hands the board.
  cx.update(board,
            [&](scene::Board& b, scene::Board::Cx&) { b.media().turn_courseware_page(id, delta); });
}

void ClassroomView::reload_courseware(const scene::Id& id, Cx& cx) {
  if (cloud && cloud->reload_courseware) cloud->reload_courseware(id, cx.app());
  cx.notify();
}

// Writes the model's fields directly, so the board has to be notified by hand. An open popover is
// closed along with it.
void ClassroomView::select_object(const scene::Id& id, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.picked = id;
    b.model.set_tool(scene::Tool::Select);
    bcx.notify();
  });
  popover = ClassroomPopover::None;
  cx.notify();
}

// --- builders

gui::Div control_button(gui::Div button) {
  // Overrides the button's own height and padding so that it fits in the control strip.
  return std::move(button).h(px(24)).padding_x(rems(0.5f)).padding_y(px(0));
}

gui::Div page_stepper(const char* id, std::uint64_t index, std::string label, bool enabled,
                      std::function<void(ClassroomView&, Cx&)> prev,
                      std::function<void(ClassroomView&, Cx&)> next, Cx& cx) {
  // The fixed width with the content spread out keeps both arrows in place while the label grows,
  // for example from "9 / 12" to "10 / 12".
  gui::Div row = ui::row().w(px(120)).flex_shrink_0().items_center().justify_between();
  auto step = [&](const char* suffix, const char* arrow,
                  std::function<void(ClassroomView&, Cx&)> run) {
    // A blocked stepper gets empty boxes the size of the arrows, so the label stays in the middle
    // without anything to click.
    if (!enabled) return gui::div().w(px(28)).h(px(24)).flex_shrink_0();
    return ui::toggle_button(
               gui::ElementId(std::string(id) + suffix, index), arrow, false, cx,
               [run = std::move(run)](ClassroomView& v, gui::Window&, Cx& vcx) { run(v, vcx); })
        .w(px(28))
        .h(px(24))
        .padding_x(px(0));
  };
  row.child(step("-prev", "‹", std::move(prev)));
  row.child(ui::text_string(std::move(label), 11, 0xC5D4E3)
                .id(gui::ElementId(std::string(id) + "-label", index)));
  row.child(step("-next", "›", std::move(next)));
  return row;
}

namespace {

// Does not shrink, so in a narrow window the strip cuts off what overflows instead of squeezing
// the text.
gui::Div small_text(std::string text, std::uint32_t rgb, bool padded) {
  gui::Div d = ui::text_string(std::move(text), 11, rgb).flex_shrink_0();
  if (padded) d.padding_x(rems(0.25f));
  return d;
}

// The size set here is a default: the title strip's buttons set a smaller one afterwards.
gui::Div plain_icon_button(gui::ElementId id, const char* icon, const char* hint_text, Cx& cx,
                           std::function<void(ClassroomView&, Cx&)> run) {
  return ui::icon_label_button(
             std::move(id), icon, hint_text, false, true, cx,
             [run = std::move(run)](ClassroomView& v, gui::Window&, Cx& vcx) { run(v, vcx); })
      .size(px(26));
}

void add_volume(std::vector<gui::AnyElement>& out, const char* id, std::uint64_t index, bool muted,
                int level, const char* mute_hint, const char* unmute_hint, const scene::Id& object,
                Cx& cx) {
  ui::VolumeControl volume = ui::volume_control(
      gui::SharedString(std::string(id) + "-" + std::to_string(index)), muted, level, mute_hint,
      unmute_hint, cx,
      [object, muted, level](ClassroomView& v, bool m, int l, gui::Window&, Cx& vcx) {
        // The control reports the mute state and the level together. Comparing them with the
        // values it was drawn with drops reports that change nothing.
        if (m != muted || l != level) v.set_material_sound(object, m, l, vcx);
      });
  out.push_back(gui::into_element(ui::row()
                                      .id(gui::ElementId(id, index))
                                      .items_center()
                                      .gap(px(2))
                                      .child(std::move(volume.mute_button))
                                      .child(std::move(volume.level_bar).w(px(56)).h(px(20)))));
}

}  // namespace

// Builds the strip's contents from the object's kind and present state. An empty result is normal,
// and `material_window` then draws no strip.
std::vector<gui::AnyElement> material_controls(const scene::Board& b, std::uint64_t index,
                                               const scene::SceneObject& o, bool control_lock,
                                               const SharedBoardLink* cloud, Cx& cx) {
  std::vector<gui::AnyElement> out;
  const scene::Id id = o.id;
  if (o.as<scene::PdfContent>()) {
    const auto info = b.pdf_page_info(id);
    if (!info) return out;
    // The PDF's page index counts from 0, so index 0 of 12 pages reads "1 / 12". Courseware pages
    // further down are shown without the added 1.
    out.push_back(gui::into_element(page_stepper(
        "pdf", index, std::to_string(info->first + 1) + " / " + std::to_string(info->second),
        b.locks().pdf_paging, [id](ClassroomView& v, Cx& vcx) { v.turn_pdf(id, -1, vcx); },
        [id](ClassroomView& v, Cx& vcx) { v.turn_pdf(id, 1, vcx); }, cx)));
    return out;
  }
  if (o.as<scene::VideoContent>()) {
    const scene::VideoPlayer* p = player_of(b, id);
    if (!p) return out;
    const scene::video::VideoStatus& s = p->state;
    // Tested before readiness, because a player that failed may not be ready and its message would
    // otherwise be lost. The message replaces all other controls.
    if (!s.error.empty()) {
      out.push_back(gui::into_element(
          small_text(s.error, 0xE0ABA6, false).id(gui::ElementId("video-error", index))));
      return out;
    }
    if (!s.ready) return out;
    auto seek = [&](const char* element, const char* label, VideoControl control) {
      return gui::into_element(
          control_button(ui::toggle_button(gui::ElementId(element, index), label, false, cx,
                                           [id, control](ClassroomView& v, gui::Window&, Cx& vcx) {
                                             v.control_video(id, control, vcx);
                                           })));
    };
    // The lock removes play, pause and both seeks, while the time and the volume stay for
    // everyone.
    if (!control_lock) {
      out.push_back(gui::into_element(plain_icon_button(
          gui::ElementId("video-play", index), s.playing ? "pause" : "play",
          s.playing ? "暂停" : "播放", cx,
          [id](ClassroomView& v, Cx& vcx) { v.control_video(id, VideoControl::PlayPause, vcx); })));
      out.push_back(seek("video-back", "−5s", VideoControl::Back));
    }
    out.push_back(gui::into_element(small_text(play_time(s.position, s.duration), 0xC5D4E3, true)
                                        .id(gui::ElementId("video-time", index))));
    if (!control_lock) out.push_back(seek("video-forward", "+5s", VideoControl::Forward));
    // The player's volume runs from 0 to 1 and the control wants whole percent. Rounding matters:
    // 0.29 * 100 comes out just below 29 and a plain cast would give 28.
    const int level = static_cast<int>(std::lround(std::clamp(s.volume, 0.0, 1.0) * 100));
    add_volume(out, "video-volume", index, s.muted, level, "静音素材", "开启素材声音", id, cx);
    return out;
  }
  if (o.as<scene::WebContent>()) {
    const auto host = b.embedded().page_hosts.find(id);
    // Until the page is hosted there is nothing to operate, so the strip stays away.
    if (host == b.embedded().page_hosts.end()) return out;
    if (host->second.courseware()) {
      // The stepper waits until the page count is known, and its arrows depend on whether this
      // user may operate the courseware.
      if (const auto pages = b.media().courseware_page_info(id)) {
        out.push_back(gui::into_element(page_stepper(
            "deck", index, std::to_string(pages->page) + " / " + std::to_string(pages->count),
            pages->operable, [id](ClassroomView& v, Cx& vcx) { v.turn_courseware(id, -1, vcx); },
            [id](ClassroomView& v, Cx& vcx) { v.turn_courseware(id, 1, vcx); }, cx)));
      }
      if (cloud && cloud->courseware_status) {
        // Without the pair there is neither status nor reload button. With it the button is shown
        // even when both lines are empty, since each empty line is skipped separately.
        if (auto lines = cloud->courseware_status(id, cx.app())) {
          if (!lines->first.empty())
            out.push_back(gui::into_element(small_text(std::move(lines->first), 0xC5D4E3, true)
                                                .id(gui::ElementId("courseware-status", index))));
          out.push_back(gui::into_element(plain_icon_button(
              gui::ElementId("courseware-reload", index), "refresh", "重新加载课件", cx,
              [id](ClassroomView& v, Cx& vcx) { v.reload_courseware(id, vcx); })));
          if (!lines->second.empty())
            out.push_back(gui::into_element(small_text(std::move(lines->second), 0xE0ABA6, true)
                                                .id(gui::ElementId("courseware-notice", index))));
        }
      }
      // The page's volume is already in percent, so it is passed on without the scaling a video
      // needs.
      add_volume(out, "courseware-volume", index, host->second.muted, host->second.volume,
                 "课件静音", "打开课件声音", id, cx);
      return out;
    }
    // The operated page's id counts only while operating is on, so both must hold.
    const bool operated = b.embedded().operating && b.embedded().operated_page == id;
    out.push_back(gui::into_element(control_button(ui::toggle_button(
        gui::ElementId("web-interact", index), operated ? "结束网页操作" : "操作网页", operated, cx,
        [id, operated](ClassroomView& v, gui::Window&, Cx& vcx) {
          // `operated` is the state as drawn, so the click does what the label promised.
          v.web_action(id, operated ? 0 : 4, vcx);
        }))));
    out.push_back(gui::into_element(
        plain_icon_button(gui::ElementId("web-reload", index), "redo", "重新加载网页", cx,
                          [id](ClassroomView& v, Cx& vcx) { v.web_action(id, 1, vcx); })));
  }
  return out;
}

gui::Div material_window(const scene::Board& b, std::uint64_t index, const scene::SceneObject& o,
                         float width, float height, std::optional<gui::Bounds> shown,
                         const scene::web::OverlayRects& rects, const SharedBoardLink* cloud,
                         Cx& cx) {
  // `shown` is the part of the window to draw, in the frame's own coordinates, and without it
  // everything is drawn. Parts outside it are left out below.
  const auto visible = [&shown](gui::Bounds box) { return !shown || shown->intersects(box); };
  const WindowLocks locks = window_locks(b, o.id);
  // Decided before the controls are built, so a strip out of sight costs no queries to the player,
  // the page or the shared board.
  const bool strip_shown = visible({{0, height - kControlStrip}, {width, kControlStrip}});
  std::vector<gui::AnyElement> controls =
      strip_shown ? material_controls(b, index, o, locks.controls, cloud, cx)
                  : std::vector<gui::AnyElement>{};
  const bool selected = b.model.picked == o.id;
  const scene::Id id = o.id;
  const gui::WeakEntity<ClassroomView> weak = cx.weak_entity();

  gui::Div title_group = ui::row()
                             .id(gui::ElementId("material-title", index))
                             .flex_1()
                             .min_w(px(0))
                             .h_full()
                             .pl(rems(0.5f))
                             .gap(px(8))
                             .items_center()
                             .overflow_hidden()
                             .child(ui::icon(kind_icon(b, o))
                                        .size(px(13))
                                        .flex_shrink_0()
                                        .text_color(ui::color(0x9FB3C6)))
                             .child(ui::text_string(o.title, 12, 0xC5D4E3).min_w(px(0)).truncate());
  gui::Div title = ui::row()
                       .occlude()
                       .absolute()
                       .left(px(0))
                       .top(px(0))
                       .w(px(width))
                       .h(px(kTitleStrip))
                       .pr(rems(0.25f))
                       .items_center()
                       .rounded_tl(rems(0.375f))
                       .rounded_tr(rems(0.375f))
                       .bg(ui::color(0x30383E));
  // The drag handler sits on the title group and not on the whole strip. The minimise and close
  // buttons are siblings of the group, so pressing them starts no move.
  if (!locks.window) {
    title_group.cursor(gui::Cursor::OpenHand)
        .on_mouse_down(gui::MouseButton::Left,
                       [weak, id](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                         (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) {
                           // Direction (0, 0) asks for a move; the resize handles call the same
                           // handler with their own directions.
                           v.press_material(id, e.position, gesture_code(0, 0), w, vcx);
                         });
                       });
  }
  title.child(std::move(title_group));
  if (!locks.window) {
    title.child(plain_icon_button(gui::ElementId("material-minimize", index), "minimize", "最小化",
                                  cx,
                                  [id](ClassroomView& v, Cx& vcx) { v.minimize_material(id, vcx); })
                    .size(px(24)));
    title.child(plain_icon_button(gui::ElementId("material-close", index), "close", "移除", cx,
                                  [id](ClassroomView& v, Cx& vcx) { v.remove_material(id, vcx); })
                    .size(px(24)));
  }

  gui::Div frame = gui::div()
                       .id(gui::ElementId("material-frame", index))
                       .position_relative()
                       .w(px(width))
                       .h(px(height));
  if (visible({{0, 0}, {width, kTitleStrip}}))
    frame.child(scene::web::occluder(std::move(title), rects));
  // Empty both for an object without controls and for a strip out of sight.
  if (!controls.empty()) {
    gui::Div bar = ui::row()
                       .id(gui::ElementId("material-controls", index))
                       .occlude()
                       .absolute()
                       .left(px(0))
                       .bottom(px(0))
                       .w(px(width))
                       .h(px(kControlStrip))
                       .padding_x(px(8))
                       .gap(px(4))
                       .items_center()
                       .overflow_hidden()
                       .rounded_bl(rems(0.375f))
                       .rounded_br(rems(0.375f))
                       .bg(ui::color(0x30383E));
    // A PDF's bar holds its page stepper alone, centred under the page.
    if (o.as<scene::PdfContent>()) bar.justify_center();
    for (gui::AnyElement& c : controls) bar.child(std::move(c));
    frame.child(scene::web::occluder(std::move(bar), rects));
  }
  frame.child(gui::div()
                  .id(gui::ElementId("material-border", index))
                  .absolute()
                  .inset(px(0))
                  .rounded(rems(0.375f))
                  .border(selected ? 2 : 1)
                  .border_color(ui::color(selected ? 0x87B8DD : 0x424D59)));
  // A locked window keeps its title, controls and border but gets no resize handles.
  if (locks.window) return frame;
  // Counts skipped boxes too, so a handle's id does not depend on which others are visible: the
  // window with index 3 has ids 24 to 31. Otherwise a handle could take over another's id as the
  // window scrolls.
  std::uint64_t n = 0;
  for (const HandleBox& h : resize_handle_boxes(width, height)) {
    if (!visible(h.box)) {
      ++n;
      continue;
    }
    const std::uint32_t code = gesture_code(h.dx, h.dy);
    frame.child(
        gui::div()
            .id(gui::ElementId("material-handle", index * 8 + n++))
            .occlude()
            .absolute()
            .left(px(h.box.origin.x))
            .top(px(h.box.origin.y))
            .w(px(h.box.size.width))
            .h(px(h.box.size.height))
            .cursor(h.cursor)
            .on_mouse_down(gui::MouseButton::Left, [weak, id, code](const gui::MouseDownEvent& e,
                                                                    gui::Window& w, gui::App& a) {
              (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) {
                v.press_material(id, e.position, code, w, vcx);
              });
            }));
  }
  return frame;
}

gui::Div minimized_chip(const scene::Board& b, std::uint64_t index, const scene::SceneObject& o,
                        Cx& cx) {
  gui::Div chip =
      ui::row()
          .id(gui::ElementId("minimized", index))
          .occlude()
          .h(px(30))
          .min_w(px(0))
          .max_w(px(180))
          .padding_x(rems(0.5f))
          .gap(rems(0.5f))
          .items_center()
          .overflow_hidden()
          .rounded(rems(0.375f))
          .bg(ui::color(0x30383E))
          .border(1)
          .border_color(ui::color(0x424D59))
          .child(ui::icon(kind_icon(b, o))
                     .size(px(14))
                     .flex_shrink_0()
                     .text_color(ui::color(0x9FB3C6)))
          .child(ui::text_string(o.title, 12, 0xC5D4E3).min_w(px(0)).overflow_hidden().truncate());
  // A locked chip still shows what is minimised, but has no pointer cursor and no click to restore
  // it.
  if (b.is_locked(o.id)) return chip;
  const gui::WeakEntity<ClassroomView> weak = cx.weak_entity();
  return std::move(chip).cursor_pointer().on_mouse_down(
      gui::MouseButton::Left,
      [weak, id = o.id](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { v.restore_material(id, vcx); });
      });
}

std::optional<gui::Div> minimized_strip(const scene::Board& b, Cx& cx) {
  gui::Div strip = ui::row().id("minimized-bars").gap(px(6)).items_center();
  std::uint64_t index = 0;
  bool any = false;
  for (const scene::Id& id : b.minimized) {
    // The minimised list may name an object that the document does not have; such an entry gets no
    // chip.
    const scene::SceneObject* o = b.model.doc.get(id);
    if (o) {
      strip.child(minimized_chip(b, index, *o, cx));
      any = true;
    }
    // Advances for missing objects too, so a chip's id follows its position in the minimised list
    // and not the number of chips drawn.
    ++index;
  }
  if (!any) return std::nullopt;
  const scene::SceneModel& m = b.model;
  // Without a fixed frame the strip sits 8 from the board's lower left corner and may use the
  // whole width.
  float left = 8, bottom = 8, width = m.viewport.x;
  if (const auto& frame = b.fixed_frame()) {
    // Inside the frame's lower left, or the board's when the frame reaches below it.
    const float z = m.zoom;
    // Board units become view pixels by zoom and pan: x 100 at zoom 0.5 with pan 20 gives 70, and
    // with the margin 78. A frame starting left of the view counts as 0, so the strip stays
    // visible.
    left = std::max(frame->x * z + m.pan.x, 0.0f) + 8;
    // The distance from the view's lower edge up to the frame's. In a view 600 high, a frame
    // ending at 800 with zoom 0.5 and pan 50 leaves 150, so the strip sits at 158.
    bottom = std::max(m.viewport.y - (frame->y + frame->height) * z - m.pan.y, 0.0f) + 8;
    width = frame->width * z;
  }
  // The width leaves 8 free on both sides but does not fall below 180, the most a single chip
  // takes, so a frame 100 wide still gets 180.
  return std::move(strip)
      .absolute()
      .left(px(left))
      .bottom(px(bottom))
      .h(px(30))
      .max_w(px(std::max(width - 16, 180.0f)))
      .overflow_hidden();
}

}  // namespace classroom
