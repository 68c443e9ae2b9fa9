/*
 * Puts one classroom view in a window and lets a test play the host: push applies a room state,
 * join_call scripts a call status into the media session, and the driver draws, clicks and reads
 * the result. Events emitted by the view collect in a Heard entity, and beeps go to a counter
 * instead of the real entry. Element checks look at the last drawn frame, so draw after a change
 * before asking for bounds or text.
 */
#pragma once
// A classroom window as the root of a real offscreen window on the manual clock, its media
// session over the scripted call backend, and a listener that records the events it emits.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "call_session/scripted_backend.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/classroom/alert_beep.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"

namespace classroom::testing {

// Shared by the whole test program and set to zero by each ClassroomFixture constructor.
inline std::atomic<int> beeps{0};
inline void count_beep(int) {
  ++beeps;
}

// Whether a tree dump (or a part of one) holds an element with this id, or this exact text.
inline bool dump_has_id(const std::string& dump, const std::string& id) {
  // The space or line end after the id stops prefix matches: "mic" does not match an element
  // "#mic-level".
  return dump.find("#" + id + " ") != std::string::npos ||
         dump.find("#" + id + "\n") != std::string::npos;
}
// The quotes demand the whole text: "摄像头" is not found in "USB 摄像头".
inline bool dump_has_text(const std::string& dump, const std::string& text) {
  return dump.find("\"" + text + "\"") != std::string::npos;
}

// The subscription is stored beside the events so that it lives as long as the entity that records
// them.
struct Heard {
  std::vector<ClassroomEvent> events;
  gui::Subscription subscription;
};

// A live, connected shared room. operation sets both operation_allowed and can_write_board, while
// microphone governs audio alone: student(false, true) may not write on the board but may publish
// audio, and video is allowed in either case.
inline workspace::room::ClassroomRoomState student(bool operation, bool microphone,
                                                   std::uint64_t stars = 0) {
  workspace::room::ClassroomRoomState s;
  s.status_line = "课堂进行中 00:01";
  s.connected = true;
  s.shared_room = true;
  s.room_live = true;
  s.operation_allowed = operation;
  s.can_write_board = operation;
  s.can_publish_audio = microphone;
  s.can_publish_video = true;
  s.own_reward_count = stars;
  return s;
}

// Starts from a student with every permission argument on, so a change to student() changes the
// teacher too.
inline workspace::room::ClassroomRoomState teacher() {
  workspace::room::ClassroomRoomState s = student(true, true);
  s.is_teacher = true;
  s.can_share_screen = true;
  s.can_end_class = true;
  s.hand_state = 2;
  return s;
}

// Needs no test base class: a test makes one as a local, and may make a fresh one for each case in
// a loop.
struct ClassroomFixture {
  ClassroomFixture() : app({.manual_clock = true}) {
    app.set_assets(::app::assets());
    // The old entry is kept so that the destructor can put it back for later tests.
    previous_beep = set_beep_entry(&count_beep);
    beeps = 0;
    backend = std::make_shared<call_session::testing::ScriptedBackend>();
    media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
      call_session::MediaServices services;
      services.beep = [] {};
      return call_session::MediaSession(cx, std::move(services));
    });
    gui::WindowOptions o;
    o.size = {1300, 900};
    o.title = "classroom";
    handle = app.open_window<ClassroomView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<ClassroomView>(
          [&](ClassroomView::Cx& cx) { return ClassroomView("课堂界面检查", media, cx); });
      return view;
    });
    // Subscribes after the view exists and before the first draw, so events from that draw on are
    // recorded.
    heard = app.new_entity<Heard>([&](gui::Context<Heard>& cx) {
      Heard h;
      h.subscription = cx.subscribe<ClassroomEvent>(
          view,
          [](Heard& s, const ClassroomEvent& e, gui::Context<Heard>&) { s.events.push_back(e); });
      return h;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  ~ClassroomFixture() {
    // The driver goes first, then queued work runs while the counting beep is still installed;
    // only then is the previous entry restored.
    driver.reset();
    app.run_until_idle();
    set_beep_entry(previous_beep);
  }

  // decltype(auto) on both levels passes on exactly what f returns, references included.
  template <class F>
  decltype(auto) with(F&& f) {
    return view.update(
        app, [&](ClassroomView& v, ClassroomView::Cx& cx) -> decltype(auto) { return f(v, cx); });
  }
  void push(workspace::room::ClassroomRoomState s) {
    with([&](ClassroomView& v, ClassroomView::Cx& cx) { v.apply_room_state(std::move(s), cx); });
    app.run_until_parked();
  }
  // A call of this class in the room, as the host reports it.
  void join_call(base::json::Json status) {
    // The view's media_room and the session's call_id must name the same room, or the view shows
    // no call group. The script is in place before apply_status runs. Calling this again with
    // another status changes the call within the same fixture.
    with([&](ClassroomView& v, ClassroomView::Cx&) { v.media_room = "room-1"; });
    app.update(media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      backend->script = std::move(status);
      m.call_id = "room-1";
      m.call = call_session::CallParts{"trtc", backend, nullptr};
      m.apply_status(cx);
    });
  }
  const ClassroomView& v() const { return app.read(view); }
  const scene::Board& board() const { return app.read(v().board); }
  gui::TestDriver& d() { return *driver; }
  // The first text inside the element with this id in the last frame, from the tree dump.
  std::string text_of(const std::string& id) {
    return gui::testing::text_in_dump(driver->dump(), id);
  }
  // False also when the element appeared after the last draw.
  bool shows(const std::string& id) { return driver->bounds(gui::ElementId(id)).has_value(); }

  // Declared first, so it is destroyed last, after the entities, handle and driver that belong to
  // it.
  gui::App app;
  BeepEntry previous_beep = nullptr;
  std::shared_ptr<call_session::testing::ScriptedBackend> backend;
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<ClassroomView> view;
  gui::Entity<Heard> heard;
  gui::WindowHandle<ClassroomView> handle;
  std::optional<gui::TestDriver> driver;
};

}  // namespace classroom::testing
