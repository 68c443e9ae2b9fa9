/*
 * Holds the classroom screen together: pushed room state, the media session and the board come in,
 * and each render rebuilds header, board area, bottom bar and floating layers from them. Handlers
 * change the view, the session or the board, or emit a `ClassroomEvent`, then notify.
 * `apply_room_state` compares new state with what it remembers to start toasts and notices that
 * timers end. Within `render` order matters: popovers are settled and board insets set before
 * anything is drawn, because the later steps read both. A single `popover` field keeps one panel
 * open at a time.
 */
#include "desktop/classroom/classroom_view.hpp"

#include <algorithm>
#include <utility>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/classroom/alert_beep.hpp"
#include "desktop/classroom/call_controls.hpp"
#include "desktop/classroom/camera_tiles.hpp"
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/classroom/rules.hpp"
#include "desktop/classroom/stage_windows.hpp"
#include "desktop/scene/web/occluder.hpp"
#include "desktop/workspace/classroom_screen/classroom_screen.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using call_session::MediaSession;
using gui::px;
using gui::rems;

namespace {

// One step of the view after a wait, skipped once the view is gone.
gui::Task<void> after(gui::Duration wait, gui::WeakEntity<ClassroomView> weak, gui::App& app,
                      std::function<void(ClassroomView&, ClassroomView::Cx&)> step) {
  // Weak handle and step are taken by value, so they live in the coroutine's frame through the
  // wait; the lambda that started the task has returned by then.
  co_await app.foreground().timer(wait);
  (void)weak.update(app, [&](ClassroomView& v, ClassroomView::Cx& cx) { step(v, cx); });
}

// A small count over a bar button's corner; absolute, so the bar's buttons stay where they are.
gui::Div count_badge(const char* id, std::size_t count, std::uint32_t rgb) {
  // Counts up to 99 are written out; from 100 on the badge reads "99+", which bounds its width.
  return ui::text_string(count > 99 ? std::string("99+") : std::to_string(count), 10, 0xFFFFFF)
      .id(id)
      .absolute()
      .top(px(-3))
      .right(px(-5))
      .min_w(px(15))
      .h(px(15))
      .padding_x(px(3))
      .rounded_full()
      .bg(ui::color(rgb))
      .flex()
      .items_center()
      .justify_center();
}

// A status that is not an object, a missing key and a value of another type all read as false, so
// callers can ask without testing first.
bool true_key(const base::json::Json& status, const char* key) {
  if (!status.is_object()) return false;
  const auto it = status.find(key);
  return it != status.end() && it->is_boolean() && it->get<bool>();
}
std::uint64_t unsigned_key(const base::json::Json& status, const char* key) {
  if (!status.is_object()) return 0;
  const auto it = status.find(key);
  // Values not stored as integers read as 0, and so do negative ones below: -3 gives 0 instead of
  // wrapping to a huge unsigned number.
  if (it == status.end() || !it->is_number_integer()) return 0;
  const auto value = it->get<std::int64_t>();
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// A stage window record names whose call picture it shows.
bool has_window_for(const scene::SceneDocument& doc, const call_session::FrameKey& user) {
  return std::ranges::any_of(doc.windows,
                             [&](const scene::SceneWindow& w) { return stage_feed(w) == user; });
}

gui::Div dark_text_button(gui::Div button, std::uint32_t rgb = 0xC5D4E3) {
  return std::move(button).text_size(12).text_color(ui::color(rgb)).h(px(28));
}

}  // namespace

ClassroomView::ClassroomView(std::string title_text, gui::Entity<MediaSession> session, Cx& cx)
    : title(std::move(title_text)), media(std::move(session)) {
  // The board and the link field are created here and belong to this view's screen, while the
  // session is handed in from outside and may be in a call for another room; `call_belongs` tells
  // the two cases apart.
  board = cx.new_entity<scene::Board>([](scene::Board::Cx& bcx) { return scene::Board(bcx); });
  link_input = cx.new_entity<workspace::input::TextInput>([](workspace::input::TextInput::Cx& icx) {
    return workspace::input::TextInput::make(icx, gui::SharedString(""),
                                             gui::SharedString("https://…"));
  });
  // `render` itself notifies the board when it changes the left inset, and that one notification
  // must not cause another render of this view. The exchange clears the flag as it reads it, so
  // the next real board change gets through.
  subscriptions_.push_back(
      cx.observe(board, [](ClassroomView& v, const gui::Entity<scene::Board>&, Cx& vcx) {
        if (!std::exchange(v.insets_notify_ours_, false)) vcx.notify();
      }));
  // A press inside a courseware page reaches the page's own window, not the board: the page's
  // report of it is what closes the open panel.
  subscriptions_.push_back(cx.subscribe<scene::CoursewarePointer>(
      board, [](ClassroomView& v, const scene::CoursewarePointer&, Cx& vcx) {
        v.close_panel_on_page_pointer(vcx);
      }));
  // The two session events carry nothing the view stores. They ask for a redraw, and the render
  // reads status and frames afresh.
  subscriptions_.push_back(cx.subscribe<call_session::MediaStateChanged>(
      media,
      [](ClassroomView&, const call_session::MediaStateChanged&, Cx& vcx) { vcx.notify(); }));
  subscriptions_.push_back(cx.subscribe<call_session::MediaFramesChanged>(
      media,
      [](ClassroomView&, const call_session::MediaFramesChanged&, Cx& vcx) { vcx.notify(); }));
}

// --- the pushed class state

void ClassroomView::apply_room_state(RoomState state, Cx& cx) {
  // An identical state stops here, so a repeated push causes neither a redraw nor another round of
  // comparisons.
  if (room_state && *room_state == state) return;
  const gui::TimePoint now = cx.foreground().now();
  // The first state just records the count: joining with 3 stars already earned shows no toast.
  // Going from 3 to 5 gives one toast and one chime, and a falling count gives none.
  if (last_stars && state.own_reward_count > *last_stars) {
    star_shown_at = now;
    alert_beep(0);
    start_star_timer(now, cx);
  }
  last_stars = state.own_reward_count;

  if (state.is_teacher) {
    // A teacher's state forgets the remembered grants. Should a student state follow, it is
    // compared with `kUnknownGrants` and not with grants from before.
    known_grants = kUnknownGrants;
    std::vector<std::string> hands = raised_hands(state);
    // The comparison needs the previous hands, so `known_hands` is replaced after the notices are
    // made, even when there were none.
    std::vector<PermitNotice> made = hand_notices(known_hands, hands);
    if (!made.empty()) {
      permit_notices = std::move(made);
      // The new serial cuts the older timer loose: its step finds another number and leaves these
      // notices alone.
      ++notice_serial;
      start_notice_timer(notice_serial, cx);
    }
    known_hands = std::move(hands);
  } else {
    const KnownGrants now_grants = grants_of(state);
    // Same pattern as for the hands: compare with the remembered grants first, then remember the
    // new ones.
    std::vector<PermitNotice> made = permit_notices_for(known_grants, now_grants);
    if (!made.empty()) {
      permit_notices = std::move(made);
      ++notice_serial;
      start_notice_timer(notice_serial, cx);
    }
    known_grants = now_grants;
  }

  // Writing and typing need only the right to write, as the status line's "可书写和打字" says;
  // the materials wait for the operation grant.
  const bool writable = state.can_write_board;
  cx.update(board,
            [writable](scene::Board& b, scene::Board::Cx& bcx) { b.set_editable(writable, bcx); });
  // The move comes last because everything above still reads `state`.
  room_state = std::move(state);
  cx.notify();
}

void ClassroomView::start_star_timer(gui::TimePoint shown, Cx& cx) {
  star_timer_ = cx.spawn([shown](gui::WeakEntity<ClassroomView> weak, gui::App& app) {
    return after(kStarToast, weak, app, [shown](ClassroomView& v, Cx& vcx) {
      // Only the toast this timer started, and only once its time is up.
      if (!v.star_shown_at || *v.star_shown_at != shown) return;
      if (vcx.foreground().now() - shown < kStarToast) return;
      // The render stops drawing the toast by the same time test; clearing it here brings the
      // redraw that takes it off the screen.
      v.star_shown_at.reset();
      vcx.notify();
    });
  });
}

void ClassroomView::start_notice_timer(std::uint64_t serial, Cx& cx) {
  notice_timer_ = cx.spawn([serial](gui::WeakEntity<ClassroomView> weak, gui::App& app) {
    return after(kPermitNotices, weak, app, [serial](ClassroomView& v, Cx& vcx) {
      // Say notice 4 is followed by notice 5 before its time is up: the step started for 4 sees
      // serial 5 and returns, so 5 keeps its full time.
      if (v.notice_serial != serial) return;
      v.permit_notices.reset();
      vcx.notify();
    });
  });
}

// Nothing else may render the view when the board message stops leading the status line (no
// class timer on a solo board), so one redraw is booked for that moment.
void ClassroomView::schedule_message_redraw(gui::TimePoint at, Cx& cx) {
  // Each render with a leading message calls this. Without the test, every one of them would start
  // a new timer for the same moment.
  if (message_redraw_at_ == at) return;
  message_redraw_at_ = at;
  // A moment already past gives a wait of zero, not a negative one, and the redraw follows at
  // once.
  const gui::Duration wait = std::max(at - cx.foreground().now(), gui::Duration::zero());
  message_timer_ = cx.spawn([wait](gui::WeakEntity<ClassroomView> weak, gui::App& app) {
    return after(wait, weak, app, [](ClassroomView&, Cx& vcx) { vcx.notify(); });
  });
}

void ClassroomView::set_notice(std::string text, Cx& cx) {
  notice = std::move(text);
  cx.notify();
}

// --- handlers

void ClassroomView::toggle_popover(ClassroomPopover which, Cx& cx) {
  // Opening one panel replaces whichever was open, since both share the one field.
  popover = popover == which ? ClassroomPopover::None : which;
  cx.notify();
}

void ClassroomView::press_share_screen(Cx& cx) {
  const MediaSession& m = cx.read(media);
  // Three cases: an own share is stopped; with nobody sharing, the list of screens is asked for;
  // while someone else shares, the press has no effect beyond a redraw.
  if (true_key(m.status, "sharing")) {
    cx.update(media, [](MediaSession& s, MediaSession::Cx& scx) { s.stop_screen_share(scx); });
  } else if (!(m.status.is_object() && m.status.contains("remoteScreen") &&
               m.status["remoteScreen"].is_string())) {
    cx.update(media, [](MediaSession& s, MediaSession::Cx& scx) { s.refresh_screen_sources(scx); });
    popover = ClassroomPopover::None;
    // The session refuses without the call or the permission: then nothing is listing.
    const MediaSession& after = cx.read(media);
    // The session is read again after the update to see whether the request took hold. The wish
    // stays set while a list is being made or is already there, and `render` later turns it into
    // the open picker.
    screen_picker_wanted = after.listing_screen_sources() || after.screen_sources.has_value();
  }
  cx.notify();
}

bool ClassroomView::close_popover(Cx& cx) {
  // The result tells the Escape handler whether anything closed, so that it consumes the key in
  // that case alone.
  if (popover == ClassroomPopover::None) return false;
  popover = ClassroomPopover::None;
  cx.notify();
  return true;
}

void ClassroomView::close_panel_on_page_pointer(Cx& cx) {
  (void)close_popover(cx);
}

void ClassroomView::step_page(int delta, Cx& cx) {
  cx.update(board, [delta](scene::Board& b, scene::Board::Cx& bcx) {
    const std::uint64_t first = b.model.visible_pages().first;
    // Page numbers are unsigned, so going back from page 0 has to stay at 0; subtracting would
    // wrap to a huge number. From page 3 the target is 2 or 4. Any negative `delta` means one page
    // back, anything else one page on.
    const std::uint64_t target = delta < 0 ? (first == 0 ? 0 : first - 1) : first + 1;
    b.model.scroll_to_page(target);
    b.objects_changed(bcx);
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::zoom_by(float factor, Cx& cx) {
  cx.update(board, [factor](scene::Board& b, scene::Board::Cx& bcx) {
    // Half the viewport in each direction is the point handed over, (400, 300) for 800 × 600, so
    // the buttons zoom about the middle and not about a corner.
    b.model.zoom_at(b.model.viewport.x / 2, b.model.viewport.y / 2, factor);
    b.objects_changed(bcx);
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::choose_recording_quality(std::uint32_t lines, Cx& cx) {
  popover = ClassroomPopover::None;
  // The event is a request: the view does not touch `recording_lines`, so the menu's mark moves
  // once a new room state brings the chosen value.
  cx.emit(ClassroomEvent{SetRecordingQuality{lines}});
  cx.notify();
}

void ClassroomView::select_device(call_session::DeviceKind kind, const std::string& device_id,
                                  Cx& cx) {
  // The popover is left as it is, so the device menu stays open and the user can try another
  // device.
  cx.update(media,
            [&](MediaSession& m, MediaSession::Cx& mcx) { m.select_device(kind, device_id, mcx); });
  cx.notify();
}

void ClassroomView::dismiss_send(const std::string& send_id, Cx& cx) {
  // Both the link and its callbacks are optional. Here, as in the other cloud handlers, a missing
  // callback means the request is dropped without a message.
  if (cloud && cloud->dismiss_send) cloud->dismiss_send(send_id, cx.app());
  cx.notify();
}

void ClassroomView::place_live_video(const LiveDrag& picture, std::optional<gui::Point> at,
                                     Cx& cx) {
  // A placed picture's tile can drop out of the column at the next render, so its hover keys are
  // cleared here and do not wait for the pointer to leave.
  hovered_key.reset();
  hovered_bar_key.reset();
  // The tile's button passes no point, a drop passes where it landed; the callback gets that
  // difference as an empty or filled `at`.
  if (cloud && cloud->place_live_video) cloud->place_live_video(picture, at, cx.app());
  cx.notify();
}

void ClassroomView::press_stage_window(const scene::Id& id, gui::Point at, std::uint32_t code,
                                       gui::Window& window, Cx& cx) {
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    // The lock is tested before anything else, so pressing a locked window neither takes the focus
    // nor ends a text being typed.
    if (b.is_locked(id)) return;
    if (code == 0) window.focus(b.focus);
    // Open text editing is finished before the drag begins, so the two do not run on the board
    // together.
    b.texts().finish(b, bcx);
    const scene::Grip g = grip_of(code);
    // The press arrives in window coordinates and the model wants board ones: with the board's
    // origin at x = 20, a press at x = 300 becomes 280.
    b.model.begin_window_drag(id, at.x - b.bounds.origin.x, at.y - b.bounds.origin.y,
                              scene::gesture::WindowDrag::Grip{g.active, g.horizontal, g.vertical});
    bcx.notify();
  });
  cx.notify();
}

void ClassroomView::recall_video(const scene::Id& id, Cx& cx) {
  // With a callback the link decides about the recall and the view removes nothing itself. The
  // branch below does the removal directly for a board that has none.
  if (cloud && cloud->recall_video) {
    cloud->recall_video(id, cx.app());
  } else {
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      if (b.is_locked(id)) return;
      // The running gesture is ended before the record is erased, since it might be a drag of this
      // very window.
      b.finish_gesture(bcx);
      std::erase_if(b.model.doc.windows, [&](const scene::SceneWindow& w) { return w.id == id; });
      b.objects_changed(bcx);
    });
  }
  cx.notify();
}

gui::AnyElement LiveDragBadge::render(gui::Window&, gui::Context<LiveDragBadge>&) {
  return gui::into_element(ui::badge("＋ 通话画面").p(rems(0.75f)));
}

void ClassroomView::pin_preparation_version(const std::string& id, Cx& cx) {
  if (cloud && cloud->pin_preparation_version) cloud->pin_preparation_version(id, cx.app());
}

void ClassroomView::insert_prepared_item(const std::string& text, Cx& cx) {
  // Same callback as for a dropped material, but with no point, as the item was chosen in a list.
  if (cloud && cloud->insert_object) cloud->insert_object(text, std::nullopt, cx.app());
}

void ClassroomView::run_sync_action(SyncAction action, Cx& cx) {
  if (cloud && cloud->run_sync_action) cloud->run_sync_action(action, cx.app());
}

void ClassroomView::drop_material(const MaterialDrag& drag, gui::Point at, Cx& cx) {
  if (cloud && cloud->insert_object) cloud->insert_object(drag.text, at, cx.app());
  cx.notify();
}

// --- what the render reads

bool ClassroomView::teaching_ready(const gui::App& app) const {
  // Without room state, or as a teacher, the drawer is available at once. A student gets it when
  // the link reports failed work, which is why the drawer is then labelled as sync problems.
  // `settle_popover` receives the same answer in `render`.
  if (!room_state || room_state->is_teacher) return true;
  return cloud && cloud->state && cloud->state(app).has_failed_work();
}

std::vector<DeviceGroup> ClassroomView::device_selector_rows(
    std::span<const call_session::DeviceKind> kinds, const gui::App& app) const {
  using call_session::DeviceKind;
  const MediaSession& m = app.read(media);
  std::vector<DeviceGroup> rows;
  for (const DeviceKind kind : kinds) {
    // The speaker has no key of its own here, so the pointer is null and the test below yields
    // false before `true_key` could be handed it.
    const char* flag = kind == DeviceKind::Camera       ? "cameraSelectionMissing"
                       : kind == DeviceKind::Microphone ? "micSelectionMissing"
                                                        : nullptr;
    rows.push_back({kind, flag && true_key(m.status, flag), m.devices(kind)});
  }
  return rows;
}

bool ClassroomView::call_belongs(const gui::App& app) const {
  const MediaSession& m = app.read(media);
  // A session without a call id, or in a call for another room, does not belong. Header and render
  // then leave out its controls and its pictures.
  return m.call_id && *m.call_id == media_room.value_or("");
}

// --- render

gui::Div ClassroomView::header(const gui::App& app, Cx& cx) {
  gui::Div bar = ui::row()
                     .id("classroom-header")
                     .h(px(40))
                     .flex_shrink_0()
                     .padding_x(px(12))
                     .gap(px(8))
                     .bg(ui::color(0x1E2226))
                     .border_b(1)
                     .border_color(ui::color(0x30383E));
  bar.child(dark_text_button(ui::toggle_button("back", "", false, cx,
                                               [](ClassroomView&, gui::Window&, Cx& vcx) {
                                                 vcx.emit(ClassroomEvent{Leave{}});
                                               }))
                .flex_row()
                .items_center()
                .gap(px(6))
                .padding_x(px(10))
                .padding_y(px(0))
                .child(ui::icon("arrow").size(px(16)).text_color(ui::color(0xC5D4E3)))
                .child("返回工作台"));
  bar.child(ui::text_string(title, 14, 0xE6EEF6).font_weight(ui::kSemibold).flex_shrink_0());
  // Before any room state has arrived the dot has the connected colour; the other colour needs a
  // state that says it is not connected.
  const std::uint32_t dot = !room_state || room_state->connected ? 0x8EB2CE : 0xD5AD7C;
  bar.child(gui::div().size(px(6)).flex_shrink_0().rounded_full().bg(ui::color(dot)));
  bar.child(ui::text_string(room_state ? room_state->status_line : std::string(), 12, 0xAAB8C6)
                .min_w(px(0))
                .flex_shrink()
                .truncate());
  bar.child(gui::div().flex_1());

  const MediaSession& m = app.read(media);
  // Joined means this room's call in any phase but 0. The call group thus appears while the call
  // is still connecting, not just in phase 2.
  const bool joined = call_belongs(app) && unsigned_key(m.status, "phase") != 0;
  CallSwitches sw;
  if (joined) {
    sw.phase = unsigned_key(m.status, "phase");
    sw.mic_on = true_key(m.status, "mic");
    sw.camera_on = true_key(m.status, "camera");
    sw.audio_allowed = m.microphone_allowed;
    sw.video_allowed = m.camera_allowed;
    // The level is capped at 100 and forced to 0 when the microphone is off or the phase is not 2,
    // so a leftover volume in the status lights no dots.
    sw.mic_level = sw.mic_on && sw.phase == 2
                       ? std::min<std::uint64_t>(unsigned_key(m.status, "micVolume"), 100)
                       : 0;
    sw.camera_health = m.camera.health;
    sw.popover = popover;
    sw.share_allowed = m.screen_allowed;
    sw.sharing = true_key(m.status, "sharing");
    sw.remote_sharing = m.status.is_object() && m.status.contains("remoteScreen") &&
                        m.status["remoteScreen"].is_string();
    if (auto retry = retry_camera_button(sw, cx)) bar.child(std::move(*retry));
  }

  if (room_state) {
    const RoomState& live = *room_state;
    if (live.recording_qualities) {
      // The label stays empty if no choice has the current number of lines; the button then shows
      // just its arrow.
      std::string selected;
      for (const auto& choice : *live.recording_qualities)
        if (choice.lines == live.recording_lines) selected = choice.label;
      bar.child(ui::toggle_button("recording-size", "",
                                  popover == ClassroomPopover::RecordingQuality, cx,
                                  [](ClassroomView& v, gui::Window&, Cx& vcx) {
                                    v.toggle_popover(ClassroomPopover::RecordingQuality, vcx);
                                  })
                    .child(selected + " ⌄"));
    }
    // A value of 2 hides the button, 1 offers to stop and the rest offer to start. The event
    // carries the opposite of the state drawn. The hand button below reads its own state by the
    // same scheme.
    if (live.recording_switch != 2) {
      const bool on = live.recording_switch == 1;
      bar.child(ui::toggle_button("record", on ? "停止录制" : "开始录制", false, cx,
                                  [on](ClassroomView&, gui::Window&, Cx& vcx) {
                                    vcx.emit(ClassroomEvent{SetRecording{!on}});
                                  }));
    }
    if (live.hand_state != 2) {
      const bool raised = live.hand_state == 1;
      bar.child(ui::toggle_button("hand", raised ? "放下手" : "举手", raised, cx,
                                  [raised](ClassroomView&, gui::Window&, Cx& vcx) {
                                    vcx.emit(ClassroomEvent{SetHandRaised{!raised}});
                                  }));
    }
    if (live.shared_room) {
      // Hands are counted for the teacher alone, so a student's members button stays without a
      // badge.
      const std::size_t hands = live.is_teacher ? raised_hands(live).size() : 0;
      gui::Div members = ui::icon_label_button(
          "members", "people", live.is_teacher ? "课堂成员与学生操作授权" : "课堂成员",
          live.members_panel_open, true, cx, [](ClassroomView&, gui::Window&, Cx& vcx) {
            vcx.emit(ClassroomEvent{ToggleMembersPanel{}});
          });
      if (hands > 0)
        members.position_relative().child(count_badge("raised-hands", hands, 0xD9A93C));
      bar.child(std::move(members));
      gui::Div messages =
          ui::icon_label_button("messages", "chat", "课堂消息", live.messages_panel_open, true, cx,
                                [](ClassroomView&, gui::Window&, Cx& vcx) {
                                  vcx.emit(ClassroomEvent{ToggleMessagesPanel{}});
                                });
      if (live.unread_messages > 0)
        messages.position_relative().child(
            count_badge("unread-messages", live.unread_messages, 0xD9695F));
      bar.child(std::move(messages));
    }
    if (live.can_end_class) {
      bar.child(ui::toggle_button("end-session", "下课", false, cx,
                                  [](ClassroomView&, gui::Window&, Cx& vcx) {
                                    vcx.emit(ClassroomEvent{RequestEndClass{}});
                                  })
                    .text_color(ui::color(0xCDA3A3)));
    }
  }

  if (joined) {
    // At most one of the three is drawn: the controls once joined, a connecting line for action 1,
    // a retry button for action 2. With no action and no call the place stays empty.
    bar.child(call_group(sw, cx));
  } else if (room_state && room_state->media_action == 1) {
    bar.child(ui::text("正在连接音视频…", 12, 0xAAB8C6).id("classroom-call-line"));
  } else if (room_state && room_state->media_action == 2) {
    bar.child(ui::toggle_button("classroom-call", "重试连接", false, cx,
                                [](ClassroomView&, gui::Window&, Cx& vcx) {
                                  vcx.emit(ClassroomEvent{RetryMediaConnection{}});
                                }));
  }
  // Offered while some of the call's pictures sit on the board, in a call or not.
  const std::vector<call_session::FrameKey> users =
      call_belongs(app) ? m.remote_users() : std::vector<call_session::FrameKey>{};
  const scene::SceneDocument& doc = app.read(board).model.doc;
  if (std::ranges::any_of(users, [&](const auto& u) { return has_window_for(doc, u); }))
    bar.child(video_strip_toggle(show_placed_videos, cx));
  return bar;
}

gui::Div ClassroomView::bottom_bar(const std::string& status, const gui::App& app, Cx& cx) {
  const scene::Board& b = app.read(board);
  gui::Div bar = ui::row()
                     .id("classroom-bottom-bar")
                     .h(px(48))
                     .flex_shrink_0()
                     .padding_x(px(12))
                     .gap(px(8))
                     .bg(ui::color(0x24282D))
                     .border_t(1)
                     .border_color(ui::color(0x30383E));
  if (teaching_ready(app)) {
    // The order of the tests matters: `room_state` is known to be filled by the time `shared_room`
    // is read from it.
    const char* label = student_view()            ? "同步问题"
                        : !room_state             ? "已发送"
                        : room_state->shared_room ? "本课备课"
                                                  : "已发送";
    bar.child(ui::toggle_button("drawer", "", popover == ClassroomPopover::PrepTray, cx,
                                [](ClassroomView& v, gui::Window&, Cx& vcx) {
                                  v.toggle_popover(ClassroomPopover::PrepTray, vcx);
                                })
                  .flex_row()
                  .items_center()
                  .gap(px(6))
                  .child(ui::icon("folder").size(px(17)).text_color(ui::color(0xAFBFD0)))
                  .child(label));
    bar.child(ui::vertical_divider(true));
  }
  // A fixed frame takes away the page arrows and the zoom controls, while the page label stays.
  const bool fixed_frame = b.fixed_frame().has_value();
  if (!fixed_frame)
    bar.child(
        ui::toggle_button("board-prev", "↑", false, cx,
                          [](ClassroomView& v, gui::Window&, Cx& vcx) { v.step_page(-1, vcx); })
            .w(px(28))
            .h(px(28))
            .padding_x(px(0)));
  bar.child(ui::text_string(page_label(b.model.visible_pages()), 12, 0xC5D4E3).id("page-label"));
  if (!fixed_frame)
    bar.child(
        ui::toggle_button("board-next", "↓", false, cx,
                          [](ClassroomView& v, gui::Window&, Cx& vcx) { v.step_page(1, vcx); })
            .w(px(28))
            .h(px(28))
            .padding_x(px(0)));
  bar.child(ui::vertical_divider(true));
  bar.child(
      ui::text_string(status, 12, 0x95A4B0).id("status-line").flex_1().min_w(px(0)).truncate());
  // This button belongs to a board without the cloud link. It shows when nothing is selected and
  // the picked object is being read apart from the shared position.
  if (!cloud && b.model.selection.empty() && b.model.picked &&
      b.reading().reads_apart(b, *b.model.picked)) {
    bar.child(ui::toggle_button(
        "pdf-follow", "恢复跟随", false, cx, [](ClassroomView& v, gui::Window&, Cx& vcx) {
          vcx.update(v.board, [](scene::Board& board, scene::Board::Cx& bcx) {
            board.reading().follow_reading(board, bcx);
          });
          vcx.notify();
        }));
  }
  if (cloud && cloud->state) {
    // The text is copied out of the state that the callback returns, so it remains valid for the
    // row below. An empty text hides both the message and its retry button.
    const std::string reading = cloud->state(app).reading_sync_message;
    if (!reading.empty()) {
      bar.child(ui::text_string("阅读同步：" + reading, 12, 0x9FB3C6).id("reading-sync"));
      bar.child(ui::toggle_button("pdf-retry", "重试同步", false, cx,
                                  [](ClassroomView& v, gui::Window&, Cx& vcx) {
                                    if (v.cloud && v.cloud->sync_shared_reading)
                                      v.cloud->sync_shared_reading(vcx.app());
                                  }));
    }
  }
  if (!fixed_frame) {
    // The factor is 1 / 1.15, so one step out undoes one step in: 100 % goes to 115 % and back to
    // 100 %, apart from rounding.
    bar.child(ui::toggle_button(
        "zoom-out", "−", false, cx,
        [](ClassroomView& v, gui::Window&, Cx& vcx) { v.zoom_by(0.86956525f, vcx); }));
    bar.child(ui::text_string(zoom_label(b.model.zoom), 12, 0xC5D4E3).id("zoom-label"));
    bar.child(
        ui::toggle_button("zoom-in", "＋", false, cx,
                          [](ClassroomView& v, gui::Window&, Cx& vcx) { v.zoom_by(1.15f, vcx); }));
  }
  return bar;
}

namespace {

gui::Div empty_board_hint(const char* heading, const char* line, float left) {
  return ui::column()
      .id("empty-board-hint")
      .absolute()
      .top(px(44))
      .left(px(left))
      .items_start()
      .gap(px(6))
      .child(ui::text(heading, 18, 0xE6EEF6).font_weight(ui::kSemibold))
      .child(ui::text(line, 13, 0xAAB8C6));
}

gui::Div dark_card() {
  return ui::column()
      .bg(ui::color(0x30383E))
      .rounded(px(10))
      .shadow({{{0, 8}, 24, 0, gui::rgba(0x00000066)}});
}

}  // namespace

// Over the board while a screen is shared in this class's call: the own card, or the other's
// picture under its sharer's name.
gui::Div ClassroomView::share_view(Cx& cx) {
  namespace screen = workspace::classroom_screen;
  const MediaSession& m = cx.read(media);
  gui::Div cover =
      gui::div().absolute().inset(px(0)).occlude().flex().items_center().justify_center();
  // The user's own share is looked at first, so the card wins if the status should name a remote
  // screen as well.
  if (true_key(m.status, "sharing")) {
    // The pointer refers to the string inside the session's status; it is used up while the card
    // is built. A missing name reaches the card as an empty view.
    const std::string* name = m.status.is_object() && m.status.contains("screenName") &&
                                      m.status["screenName"].is_string()
                                  ? &m.status["screenName"].get_ref<const std::string&>()
                                  : nullptr;
    return std::move(cover)
        .bg(ui::color(0xEEF2F6))
        .child(screen::own_share_card(name ? std::string_view(*name) : std::string_view(), cx,
                                      [](ClassroomView& v, gui::Window&, Cx& c) {
                                        c.update(v.media,
                                                 [](MediaSession& s, MediaSession::Cx& sc) {
                                                   s.stop_screen_share(sc);
                                                 });
                                        c.notify();
                                      }));
  }
  // Read without a test: the caller draws this cover while `screen_visible` holds, and with no own
  // share that means `remoteScreen` is there and is a string. A new caller has to ensure the same.
  const std::string sharer = m.status["remoteScreen"].get<std::string>();
  std::optional<std::string> name;
  if (room_state) {
    for (const auto& p : room_state->participants)
      if (!sharer.empty() && p.vendor_user_id == sharer) name = p.label;
  }
  // A frame counts only if it came from the sharer the status names now. After a change of sharer
  // the view gets null until the new one's frame is there, not the previous person's screen.
  const gui::Image frame =
      m.remote_screen && m.remote_screen->user_id == sharer ? m.remote_screen->image : nullptr;
  return std::move(cover).child(screen::remote_share_view(frame, name));
}

gui::AnyElement ClassroomView::body(gui::Window& window, std::optional<gui::Div> camera_column,
                                    const TileInputs& tiles, bool screen_visible, Cx& cx) {
  const bool column_shown = camera_column.has_value();
  const gui::App& app = cx.app();
  const scene::Board& b = app.read(board);
  // The board owns these rectangles. Overlays that must lie over courseware pages go through
  // `occluder` with them, so a new panel here needs the same wrapping.
  const scene::web::OverlayRects& rects = b.overlay_rects;
  gui::Div area = gui::div()
                      .id("object-drop-target")
                      .flex_1()
                      .min_h(px(0))
                      .position_relative()
                      .overflow_hidden();
  {
    // The drop handlers stay with the element after this call returns, so they hold a weak handle
    // and not `this`.
    gui::WeakEntity<ClassroomView> weak = cx.weak_entity();
    area.on_drop<MaterialDrag>(
        [weak](const MaterialDrag& drag, gui::Point at, gui::Window&, gui::App& a) {
          (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { v.drop_material(drag, at, vcx); });
        });
    area.on_drop<LiveDrag>([weak](const LiveDrag& drag, gui::Point at, gui::Window&, gui::App& a) {
      (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { v.place_live_video(drag, at, vcx); });
    });
  }
  gui::Div holder = gui::div().absolute().inset(px(0));
  // Test builds: call pictures that take room from the board, a notice that pushes it down.
  if (PELU_FAULT("tile_changes_board_height") && b.model.doc.windows.size() >= 2)
    holder.bottom(px(1));
  if (PELU_FAULT("notice_moves_board") && room_state && !room_state->notice_line.empty())
    holder.top(px(1));
  // The board is the first child, and the rest of the method adds its layers on top: shared
  // screen, material and stage windows, tools, menus, hints and notices.
  area.child(std::move(holder).child(gui::into_element(board)));
  if (screen_visible) area.child(share_view(cx));

  if (!screen_visible) {
    const auto controls = [&b](const scene::SceneObject& o) {
      return has_controls(b, o, window_locks(b, o.id).controls);
    };
    // Only the strips cut the page windows: the material itself shows through the frame.
    const SharedBoardLink* link = cloud ? &*cloud : nullptr;
    const auto frame = [&b, &rects, link, &cx](const MaterialWindow& w, float width, float height,
                                               std::optional<gui::Bounds> shown) {
      // A window record can name an object the document no longer has; it gets an empty element in
      // place of a frame.
      const scene::SceneObject* o = b.model.doc.get(w.object);
      return o ? material_window(b, w.index, *o, width, height, shown, rects, link, cx)
               : gui::div();
    };
    for (gui::AnyElement& w :
         material_window_elements(place_material_windows(b.model, b.minimized, controls), frame))
      area.child(std::move(w));
  }
  if (!screen_visible) {
    for (gui::AnyElement& w : stage_windows(b, app.read(media), tiles, cx))
      area.child(scene::web::occluder(std::move(w), rects));
  }
  // The tool column and its menus need tools to be enabled on the board and no shared screen over
  // it. `render` uses the same pair of conditions for the right inset, so the two have to change
  // together.
  if (b.input().tools && !screen_visible) {
    const float h = b.model.viewport.y;
    area.child(scene::web::occluder(
        tool_column(b, student_view(),
                    popover == ClassroomPopover::Imports || popover == ClassroomPopover::WebLink,
                    cx),
        rects));
    // Popover and tool must agree: pen options for the pen, eraser options for the eraser. Both
    // stand beside the column by `kToolColumnReach`, at a height worked out from the board's.
    if (popover == ClassroomPopover::PenOptions && b.model.tool == scene::Tool::Pen)
      area.child(scene::web::occluder(
          pen_options(b, cx).absolute().right(px(kToolColumnReach)).top(px(pen_options_top(h))),
          rects));
    if (popover == ClassroomPopover::EraserOptions && b.model.tool == scene::Tool::Eraser)
      area.child(scene::web::occluder(eraser_options(b, cx)
                                          .absolute()
                                          .right(px(kToolColumnReach))
                                          .top(px(eraser_options_top(h))),
                                      rects));
  }
  if (b.input().tools && !screen_visible) {
    const bool lesson_class = room_state && room_state->shared_room;
    if (popover == ClassroomPopover::Imports)
      area.child(scene::web::occluder(imports_menu(b, lesson_class, cx), rects));
    if (popover == ClassroomPopover::WebLink)
      area.child(scene::web::occluder(web_link_dialog(*this, lesson_class, cx), rects));
  }
  if (!screen_visible) {
    if (auto strip = minimized_strip(b, cx))
      area.child(scene::web::occluder(std::move(*strip), rects));
    if (auto bar = selection_bar(b, cx)) area.child(scene::web::occluder(std::move(*bar), rects));
  }
  if (camera_column) area.child(scene::web::occluder(std::move(*camera_column), rects));
  if (b.model.doc.objects.size() == 0 && !screen_visible) {
    // The column ends at 12 + 220 = 232 px, so a hint at 240 clears it by 8 px; without a column
    // it moves to 20.
    const float left = column_shown ? 240 : 20;
    if (student_view())
      area.child(empty_board_hint("等老师放入课件", "老师放入的课件和板书会显示在这里。", left));
    else if (room_state && room_state->is_teacher && room_state->shared_room)
      area.child(empty_board_hint("开始这堂课", "从本课备课拖入素材，或直接在白板上书写。", left));
    else
      area.child(empty_board_hint("开始书写",
                                  "从「＋」发送 PPT、PDF、图片或视频，或直接在白板上书写。", left));
  }
  if (cloud && cloud->current_transfer && !screen_visible) {
    // The 0.3 s wait is looked at on each frame; nothing schedules one for it.
    const auto transfer = cloud->current_transfer(app);
    // The transfer names its object by id. If the object is already gone from the board there is
    // nothing to place the card by, and none is drawn.
    const scene::SceneObject* o = transfer ? b.model.doc.get(transfer->object) : nullptr;
    if (o && transfer_card_due(transfer->started, cx.foreground().now())) {
      const bool teacher = cloud->state && cloud->state(app).is_teacher;
      const gui::Point at = transfer_card_position(o->frame, b.model.zoom, b.model.pan);
      area.child(scene::web::occluder(transfer_card(*transfer, o->title, teacher, at), rects));
    }
  }
  // Unlike the transfer card, this list is also shown while a screen is shared.
  if (cloud && cloud->sends) {
    const std::vector<SendEntry> sends = cloud->sends(app);
    if (!sends.empty())
      area.child(scene::web::occluder(transfer_list(sends, b.model.viewport.x, cx), rects));
  }

  // Notices strip along the lower edge: the class's notice and the poor-network advice.
  const MediaSession& m = app.read(media);
  const std::uint64_t loss = unsigned_key(m.status, "downLoss");
  // The advice needs a teacher, a connected call, someone at the other end and at least 15 % loss:
  // 14 % shows nothing. It can share the strip with the class's own notice.
  const bool advice = teacher_controls() && unsigned_key(m.status, "phase") == 2 &&
                      true_key(m.status, "remotePresent") && loss >= 15;
  const bool board_notice = room_state && !room_state->notice_line.empty();
  if (board_notice || advice) {
    gui::Div strip = ui::row()
                         .id("board-notices")
                         .gap(px(10))
                         .padding_x(px(12))
                         .padding_y(px(6))
                         .rounded(px(8))
                         .bg(gui::rgba(0x14202DC0));
    if (board_notice)
      strip.child(ui::text_string(room_state->notice_line, 12, 0xD8B5A2).min_w(px(0)).truncate());
    if (advice)
      strip.child(ui::row()
                      .gap(px(4))
                      .child(ui::icon("network").size(px(13)).text_color(ui::color(0xE0ABA6)))
                      .child(ui::text_string("对方画面到达不稳（丢包 " + std::to_string(loss) +
                                                 "%），建议先让学生关闭摄像头",
                                             12, 0xE0ABA6)));
    area.child(scene::web::occluder(
        ui::row().absolute().left(px(0)).right(px(0)).bottom(px(12)).justify_center().child(
            std::move(strip)),
        rects));
  }

  // These cards do not depend on the board being visible, so a raised hand or a changed right is
  // also seen during a screen share.
  if (permit_notices) {
    gui::Div card =
        dark_card().id("permit-notices").padding_x(px(18)).padding_y(px(12)).gap(px(10));
    for (std::size_t i = 0; i < permit_notices->size(); ++i)
      card.child(permission_notice((*permit_notices)[i], i, notice_serial, window));
    area.child(scene::web::occluder(
        ui::row().absolute().left(px(0)).right(px(0)).top(px(12)).justify_center().child(
            std::move(card)),
        rects));
  }
  if (popover == ClassroomPopover::PrepTray) {
    // With no source for its contents the tray still opens, empty, and just learns whether it is a
    // teacher's.
    PreparationTray tray;
    if (cloud && cloud->preparation)
      tray = cloud->preparation(app);
    else
      tray.panel.teacher = !student_view();
    area.child(scene::web::occluder(preparation_tray(tray, cx), rects));
  }
  return gui::into_element(std::move(area));
}

gui::AnyElement ClassroomView::render(gui::Window& window, Cx& cx) {
  ++renders;
  gui::App& app = cx.app();
  const scene::Board& b = app.read(board);
  const MediaSession& m = app.read(media);
  const gui::TimePoint now = cx.foreground().now();

  // The list "share-screen" asked for opens the picker, unless another popover opened meanwhile.
  if (screen_picker_wanted &&
      (popover != ClassroomPopover::None || m.screen_sources || !m.listing_screen_sources())) {
    // The wish is granted if the list is there and no other panel is open. It is dropped when
    // another panel came first or the listing ended without a result, so the picker cannot pop up
    // later unasked.
    if (popover == ClassroomPopover::None && m.screen_sources)
      popover = ClassroomPopover::ScreenPicker;
    screen_picker_wanted = false;
  }
  // Closing rules first, before anything is drawn.
  const PopoverFacts facts{b.model.tool, teaching_ready(app), m.screen_sources.has_value()};
  popover = settle_popover(popover, facts);
  if (drops_screen_sources(popover, facts)) {
    // Clearing is put off because this render still holds `m`, a reference into the session, and
    // reads its screen list further down.
    cx.defer([](ClassroomView& v, Cx& vcx) {
      vcx.update(v.media,
                 [](MediaSession& s, MediaSession::Cx& scx) { s.clear_screen_sources(scx); });
    });
  }

  // Call facts.
  const bool belongs = call_belongs(app);
  const std::uint64_t phase = unsigned_key(m.status, "phase");
  // The call must belong to this room and be in phase 2; a share in another room's call must not
  // cover this board.
  const bool screen_visible = belongs && phase == 2 &&
                              (true_key(m.status, "sharing") ||
                               (m.status.is_object() && m.status.contains("remoteScreen") &&
                                m.status["remoteScreen"].is_string()));
  const std::vector<call_session::FrameKey> users =
      belongs ? m.remote_users() : std::vector<call_session::FrameKey>{};
  // `all_of` is true for an empty list, so the test for users keeps a call with nobody in it from
  // counting as fully placed.
  const bool all_placed = !users.empty() && std::ranges::all_of(users, [&](const auto& u) {
    return has_window_for(b.model.doc, u);
  });
  const ColumnLayout column =
      camera_column_layout({room_state && room_state->shared_room, phase, all_placed,
                            show_placed_videos, screen_visible});
  // The tool column reserves its width on the right just while it is drawn.
  const float right_inset = b.input().tools && !screen_visible ? kToolColumnReach : 0;
  if (b.left_inset != column.reserved_width || b.right_inset != right_inset) {
    // Set now rather than after the frame: the board is laid out below, so this frame draws it
    // with them instead of a second frame of the board and then of this view.
    const float width = column.reserved_width;
    cx.update(board, [&](scene::Board& bd, scene::Board::Cx& bcx) {
      // The right inset only places call pictures: it changes nothing drawn.
      const bool redraw = bd.left_inset != width;
      bd.left_inset = width;
      bd.right_inset = right_inset;
      if (redraw) {
        // Set only together with the notify that follows. A flag left standing without one would
        // swallow the next real change of the board.
        insets_notify_ours_ = true;
        bcx.notify();
      }
    });
  }

  // Status line.
  StatusInputs in;
  in.notice = notice;
  if (cloud && cloud->state) {
    // The state is fetched once, so the sync text and the live text describe the same moment.
    const SharedBoardState board_state = cloud->state(app);
    in.sync_text = sync_problem_text(board_state);
    if (room_state)
      in.sync_text = live_sync_text(*in.sync_text, {room_state->shared_room, board_state.is_teacher,
                                                    room_state->live_path, room_state->in_step});
  }
  in.board_message = b.notice;
  in.board_message_at = b.notice_time;
  if (belongs) {
    // The session keeps its camera's device message apart from the other devices'.
    const std::string& message =
        m.chosen.device_error.empty() ? m.chosen.camera_error : m.chosen.device_error;
    in.call_text = call_status_text({m.status, m.camera.health, message, m.screen_notice});
    const auto error = m.status.is_object() ? m.status.find("error") : m.status.end();
    // An error counts as a failed call in phase 0; one reported while the call is in another phase
    // does not set this.
    in.call_failed = m.status.is_object() && error != m.status.end() && !error->is_null() &&
                     unsigned_key(m.status, "phase") == 0;
  }
  in.now = now;
  const std::string status = status_text(in);
  // If a board message leads the line now, a redraw is booked for the moment it stops leading,
  // since the text is computed anew only when the view renders.
  if (const auto lead_end = board_message_lead_end(in)) schedule_message_redraw(*lead_end, cx);

  gui::Div root = ui::column()
                      .id("classroom-root")
                      .size_full()
                      .items_stretch()
                      .bg(ui::color(0x24282D))
                      .position_relative();
  {
    gui::WeakEntity<ClassroomView> weak = cx.weak_entity();
    // Ahead of the board, which takes every key while focused.
    root.capture_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
      // The result comes out through this flag because the view may be gone: it then stays false
      // and the key travels on to the board.
      bool pasted = false;
      (void)weak.update(
          a, [&](ClassroomView& v, Cx& vcx) { pasted = v.paste_from_clipboard(e, w, vcx); });
      if (pasted) w.stop_propagation();
    });
    root.on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
      if (e.keystroke.key != "escape") return;
      bool closed = false;
      (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) { closed = v.close_popover(vcx); });
      // Escape is consumed if a panel closed. With none open it goes on, so other handlers still
      // get it.
      if (closed) w.stop_propagation();
    });
  }
  root.child(header(app, cx));
  TileInputs t;
  t.own_user_id = m.user_id;
  if (room_state) t.members = room_state->participants;
  // The remote side counts as muted unless the status says `remoteAudio` is true, so a missing key
  // shows a muted microphone.
  t.voice = {true_key(m.status, "mic"), !true_key(m.status, "remoteAudio"), m.speaking.local(),
             m.speaking.remote()};
  t.camera_health = m.camera.health;
  t.camera_on = true_key(m.status, "camera");
  t.rtt = unsigned_key(m.status, "rtt");
  t.loss = unsigned_key(m.status, "downLoss");
  // Rated from the same two figures that the tile may print, so bars and numbers agree.
  t.quality = call_quality(phase, t.rtt, t.loss);
  t.remote_screen =
      screen_visible && m.status.contains("remoteScreen") && m.status["remoteScreen"].is_string();
  t.student_view = student_view();
  t.teacher_controls = teacher_controls();
  t.hovered_key = hovered_key;
  t.hovered_bar_key = hovered_bar_key;
  std::optional<gui::Div> tiles;
  if (column.shown) {
    // Unplaced users while the board shows, everyone while a screen covers it or the teacher
    // asked to see placed pictures too.
    const bool unplaced_only = !screen_visible && !show_placed_videos;
    const std::vector<call_session::FrameKey> with_video = m.users_with_video(users);
    std::vector<CameraFeed> feeds;
    std::vector<bool> on_board;
    for (const auto& u : users) {
      const bool placed = has_window_for(b.model.doc, u);
      // With two users, one of them placed on the board, the plain column lists the other alone;
      // under a shared screen or with the toggle on it lists both.
      if (unplaced_only && placed) continue;
      // A picture only while the call says the video is there: never a frozen last frame.
      gui::Image frame =
          std::ranges::find(with_video, u) != with_video.end() ? m.frame_image(u) : gui::Image{};
      // Feeds and flags are filled in step, past the skip above, so index i means the same user in
      // both lists.
      feeds.push_back({u.first, u.second, std::move(frame)});
      on_board.push_back(placed);
    }
    tiles = camera_column(feeds, on_board, t, cx);
  }
  // `body` gets an empty optional when the column is hidden and uses that to shift its empty-board
  // hint to the left.
  root.child(body(window, std::move(tiles), t, screen_visible, cx));
  root.child(bottom_bar(status, app, cx));

  // Floating layers.
  const scene::web::OverlayRects& rects = b.overlay_rects;
  // The choices are tested again although the popover is open, because a newer room state may have
  // arrived without them.
  if (popover == ClassroomPopover::RecordingQuality && room_state &&
      room_state->recording_qualities) {
    gui::Div menu = dark_card()
                        .id("recording-quality-menu")
                        .occlude()
                        .absolute()
                        .top(px(64))
                        .left(px(16))
                        .w(px(240))
                        .p(px(10))
                        .gap(px(4))
                        .items_stretch()
                        .child(ui::text("录像清晰度", 13, 0xE6EEF6).font_weight(ui::kSemibold));
    for (const auto& choice : *room_state->recording_qualities)
      menu.child(recording_quality_option({choice.label, choice.lines, choice.available},
                                          room_state->recording_lines, cx));
    menu.child(ui::text("换了以后，接着录成新的一段", 11, 0x98A9B9));
    root.child(scene::web::occluder(std::move(menu), rects));
  }
  if (popover == ClassroomPopover::ScreenPicker && m.screen_sources) {
    namespace screen = workspace::classroom_screen;
    std::vector<screen::Source> sources;
    // The position in the list is the source's identity: the picker hands it back and
    // `start_screen_share` takes it, so the sources must be passed on in the session's order and
    // without gaps.
    for (std::uint32_t i = 0; i < m.screen_sources->sources.size(); ++i) {
      const auto& s = m.screen_sources->sources[i];
      sources.push_back({i, s.name, s.thumbnail, s.window});
    }
    root.child(screen::source_picker(
        sources, m.screen_sources->permission, b.bounds.size.width, b.bounds.size.height, cx,
        [](ClassroomView& v, std::uint32_t index, gui::Window&, Cx& c) {
          // Closing first does no harm to the start below: the list is cleared at the earliest
          // through a later render, after the index has been used.
          v.popover = ClassroomPopover::None;
          c.update(v.media, [index](MediaSession& s, MediaSession::Cx& sc) {
            s.start_screen_share(index, sc);
          });
          c.notify();
        },
        [](ClassroomView& v, gui::Window&, Cx& c) { (void)v.close_popover(c); }));
  }
  // The device menus are drawn in phase 2 of this room's call. In an earlier phase the popover may
  // be set without a menu appearing.
  if ((popover == ClassroomPopover::CameraDevices ||
       popover == ClassroomPopover::MicrophoneDevices) &&
      belongs && phase == 2)
    root.child(scene::web::occluder(device_menu(popover, app, *this, cx), rects));
  // Test builds: a microphone menu that is gone by the next frame.
  if (PELU_FAULT("microphone_menu_closes") && popover == ClassroomPopover::MicrophoneDevices)
    popover = ClassroomPopover::None;
  // The time test hides a toast that is due even if its timer has not run yet. The total below
  // comes from the current room state, so it also counts stars that arrived after the toast began.
  if (star_shown_at && now - *star_shown_at < kStarToast) {
    const std::uint64_t stars = room_state ? room_state->own_reward_count : 0;
    gui::Div toast =
        dark_card()
            .id("star-toast")
            .items_center()
            .padding_x(px(40))
            .padding_y(px(28))
            .gap(px(10))
            .child(ui::icon("star").size(px(128)).text_color(ui::color(0xF0C75A)))
            .child(ui::text("老师给你一颗小星星！", 20, 0xFAF3DC).font_weight(ui::kSemibold))
            .child(ui::text_string("本节课已获得 " + std::to_string(stars) + " 颗", 14, 0xD9CFB3));
    root.child(scene::web::occluder(
        ui::row().absolute().inset(px(0)).justify_center().items_center().child(std::move(toast)),
        rects));
  }
  return gui::into_element(std::move(root));
}

}  // namespace classroom
