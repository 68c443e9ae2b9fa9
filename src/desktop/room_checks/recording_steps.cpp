/*
 * Reads and drives the live room window for a check and hands back values. Steps that act through
 * the room view use `room_step`, the others `window_step`; both give a value or an error sentence.
 * Several steps only start something, such as listing the screens or asking a page for its state,
 * and a later call tells whether the answer has come. Callers therefore poll, and the polling
 * steps force a frame before they read.
 */
#include "desktop/room_checks/recording_steps.hpp"

#include <variant>
#include "desktop/call_session/media_session.hpp"

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room/recording.hpp"
#include "desktop/room_checks/room_step.hpp"
#include "desktop/room_checks/window_step.hpp"
#include "desktop/scene/board.hpp"

namespace room_checks::recording_check {

namespace {

using call_session::MediaSession;
using classroom::ClassroomView;

constexpr std::uint64_t kPhaseInCall = 2;

// `f` gets the room view by const reference inside the window's update, so the `R` it returns must
// own its data and not point into the view. `R` is named by the caller because the arguments don't
// determine it.
template <class R, class F>
Step<R> reading(gui::App& app, gui::AnyWindowHandle window, const Room& room, F f) {
  return window_step<R>(app, window,
                        [&](gui::Window& w, gui::App& a) { return f(a.read(room), w, a); });
}

// The reference points into the classroom view, so callers copy what they need before the update
// ends.
const std::optional<ClassroomView::RoomState>& room_state(const room::RoomView& view,
                                                          gui::App& app) {
  return app.read(view.classroom).room_state;
}

}  // namespace

Step<std::string> status_text(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return reading<std::string>(app, window, room,
                              [](const room::RoomView& v, gui::Window&, gui::App& a) {
                                const auto& state = room_state(v, a);
                                // No state yet gives an empty string, which looks the same as a
                                // state whose status line is empty.
                                return state ? state->status_line : std::string();
                              });
}

Step<std::optional<bool>> recording_flag(gui::App& app, gui::AnyWindowHandle window,
                                         const Room& room) {
  return reading<std::optional<bool>>(app, window, room,
                                      [](const room::RoomView& v, gui::Window&, gui::App& a) {
                                        const auto& state = room_state(v, a);
                                        // A missing state and a switch above 1 both read as
                                        // absent, 1 as true and 0 as false. A switch of 2 is
                                        // therefore "not shown", not "not recording".
                                        if (!state || state->recording_switch > 1)
                                          return std::optional<bool>();
                                        return std::optional<bool>(state->recording_switch == 1);
                                      });
}

Step<std::optional<std::string>> recording_path(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room) {
  return reading<std::optional<std::string>>(
      app, window, room,
      [](const room::RoomView& v, gui::Window&, gui::App&) { return v.recording.file; });
}

Step<bool> set_recording(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool on) {
  return room_step<bool>(app, window, room, [on](room::RoomView& v, gui::Window&, auto& cx) {
    // The request leaves as an event of the classroom view, so the true returned here says that it
    // was raised, not that recording has started or stopped. `recording_flag` and `recording_path`
    // show what followed.
    cx.update(v.classroom, [on](ClassroomView&, ClassroomView::Cx& ccx) {
      ccx.emit(classroom::ClassroomEvent{classroom::SetRecording{on}});
    });
    return true;
  });
}

Step<Json> call_status(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return window_step<Json>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return a.read(a.read(room).media).status;
  });
}

Step<bool> refresh_screen_sources(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  // As the header's share button does: the list it asks for opens the picker, which keeps it.
  return room_step<bool>(app, window, room, [](room::RoomView& v, gui::Window&, auto& cx) {
    cx.update(v.classroom,
              [](ClassroomView& c, ClassroomView::Cx& ccx) { c.press_share_screen(ccx); });
    // True means that the button was pressed. The list may still be on its way, so
    // `screen_sources_listed` has to be polled before `start_first_screen_share`.
    return true;
  });
}

Step<bool> screen_sources_listed(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    // "Not listing" also holds before a request, so true means an answer only after
    // `refresh_screen_sources`. It does not tell whether a list came; `start_first_screen_share`
    // tests that itself.
    return !a.read(a.read(room).media).listing_screen_sources();
  });
}

Step<bool> start_first_screen_share(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return room_step<bool>(app, window, room, [](room::RoomView& v, gui::Window&, auto& cx) {
    const MediaSession& media = cx.read(v.media);
    // Both failures in this step come before the nested updates, so the picker and the share are
    // left as they were.
    if (!media.screen_sources) check_support::fail("the teacher may share");
    std::optional<std::uint32_t> screen;
    const auto& sources = media.screen_sources->sources;
    // The index counts the whole list, windows included, because it is handed on as a position in
    // that list: for window, screen, screen it is 1. The loop ends at the first screen.
    for (std::uint32_t i = 0; i < sources.size() && !screen; ++i)
      if (!sources[i].window) screen = i;
    if (!screen) check_support::fail("a screen is offered");
    // Chosen as the picker's entry is: the picker closes, the share starts.
    cx.update(v.classroom, [index = *screen](ClassroomView& c, ClassroomView::Cx& ccx) {
      c.popover = classroom::ClassroomPopover::None;
      ccx.update(c.media, [index](MediaSession& m, MediaSession::Cx& mcx) {
        m.start_screen_share(index, mcx);
      });
      ccx.notify();
    });
    return true;
  });
}

Step<bool> stop_screen_share(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return room_step<bool>(app, window, room, [](room::RoomView& v, gui::Window&, auto& cx) {
    cx.update(v.media, [](MediaSession& m, MediaSession::Cx& mcx) { m.stop_screen_share(mcx); });
    return true;
  });
}

Step<bool> set_microphone(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool on) {
  return room_step<bool>(app, window, room, [on](room::RoomView& v, gui::Window&, auto& cx) {
    const MediaSession& media = cx.read(v.media);
    // False is an ordinary answer, not an error, so a caller can try again later. The permission
    // matters only for switching on: in phase 2, muting goes through even when the microphone is
    // not allowed.
    if (media.phase() != kPhaseInCall || (on && !media.microphone_allowed)) return false;
    cx.update(v.media,
              [on](MediaSession& m, MediaSession::Cx& mcx) { m.set_microphone_on(on, mcx); });
    return true;
  });
}

Step<bool> room_action(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                       std::uint64_t action) {
  return room_step<bool>(app, window, room, [action](room::RoomView& v, gui::Window&, auto& cx) {
    v.handle_room_action(action, cx);
    return true;
  });
}

Step<bool> courseware_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const auto rows = a.read(a.read(room).live_document).courseware_revisions();
    // An empty list is tested first because `front()` needs an element. A first row without a
    // shown revision still counts as not loaded.
    return !rows.empty() && rows.front().shown.has_value();
  });
}

Step<gui::Entity<PageReports>> listen_to_pages(gui::App& app, gui::AnyWindowHandle window,
                                               const Room& room) {
  return window_step<gui::Entity<PageReports>>(app, window, [&](gui::Window&, gui::App& a) {
    const gui::Entity<scene::Board> board = a.read(a.read(room).live_document).board;
    // The subscription is stored in the entity it reports to, so the two end together. The caller
    // has to keep the returned handle for as long as it wants reports.
    return a.new_entity<PageReports>([&](gui::Context<PageReports>& cx) {
      PageReports reports;
      reports.subscription = cx.subscribe<scene::CoursewarePageEvent>(
          board, [](PageReports& self, const scene::CoursewarePageEvent& e, auto&) {
            // Other page events leave the last state in place. A state event without data stores a
            // null JSON, so `state` is absent only until the first report.
            if (const auto* state = std::get_if<scene::web::PageState>(&e.event))
              self.state = state->data.value_or(Json());
          });
      return reports;
    });
  });
}

Step<std::optional<Json>> courseware_sound(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room,
                                           const gui::Entity<PageReports>& reports,
                                           std::uint64_t ask) {
  return window_step<std::optional<Json>>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const cloud_scene::CloudScene& cloud = a.read(a.read(room).live_document);
    // Absent means that there is no page to ask; once there is one, the result is present but may
    // hold null.
    if (cloud.courseware.controls.empty()) return std::optional<Json>();
    const scene::Id id = cloud.courseware.controls.begin()->first;
    // The question is posted and not awaited. The report read below is the newest so far and may
    // answer an earlier `ask`, so a caller repeats this step until the sound it wants appears.
    a.update(cloud.board, [&](scene::Board& b, scene::Board::Cx&) {
      (void)b.media().post_courseware_message(id, Json{{"type", "read"}, {"id", ask}});
    });
    const std::optional<Json>& state = a.read(reports).state;
    return std::optional<Json>(state ? base::json::member_or_null(*state, "sound") : Json());
  });
}

Step<bool> stop_stretch(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return room_step<bool>(app, window, room, [](room::RoomView& v, gui::Window&, auto& cx) {
    // `stop` is given no context and so can't announce the change through it; the notify that
    // follows does.
    room::recording::stop(v);
    cx.notify();
    return true;
  });
}

Step<SizeOffers> size_offers(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return window_step<SizeOffers>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& v = a.read(room);
    SizeOffers out;
    // Bounds and scale are filled in before the early returns, so they are valid even while
    // nothing is recorded.
    const gui::Bounds b = a.read(a.read(v.classroom).board).bounds;
    out.bounds = {b.origin.x, b.origin.y, b.size.width, b.size.height};
    out.scale = w.scale_factor();
    // Without a file `lines` stays 0 and `sizes` absent. With a file but no list from the room,
    // `lines` is set and `sizes` is still absent, which is different from a list that is present
    // but empty.
    if (!v.recording.file) return out;
    out.lines = v.recording.lines;
    const auto& state = room_state(v, a);
    if (!state || !state->recording_qualities) return out;
    std::vector<SizeEntry> sizes;
    for (const auto& q : *state->recording_qualities)
      sizes.push_back({q.label, q.lines, q.available});
    out.sizes = std::move(sizes);
    return out;
  });
}

Step<bool> set_quality(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                       std::uint32_t lines) {
  return room_step<bool>(app, window, room, [lines](room::RoomView& v, gui::Window&, auto& cx) {
    // The number is passed on as given; which sizes the room offers is read with `size_offers`.
    v.set_recording_quality(lines, cx);
    return true;
  });
}

Step<bool> show_size_menu(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool open) {
  return room_step<bool>(app, window, room, [open](room::RoomView& v, gui::Window&, auto& cx) {
    cx.update(v.classroom, [open](ClassroomView& c, ClassroomView::Cx& ccx) {
      // Opening names the recording menu, while closing takes no name and so is not tied to that
      // menu.
      if (open)
        c.open_popover(classroom::ClassroomPopover::RecordingQuality, ccx);
      else
        (void)c.close_popover(ccx);
    });
    return true;
  });
}

Step<LessonContext> lesson_context(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return reading<LessonContext>(
      app, window, room, [](const room::RoomView& v, gui::Window&, gui::App&) {
        const Json& lesson = base::json::member_or_null(
            base::json::member_or_null(v.state.document_value(), "session"), "lessonId");
        // The type is tested before the string is taken, so a null or numeric id gives an empty
        // lesson.
        return LessonContext{v.room.control_client(), v.room.ids().second,
                             lesson.is_string() ? lesson.get<std::string>() : std::string()};
      });
}

}  // namespace room_checks::recording_check
