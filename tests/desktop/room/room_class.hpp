#pragma once
// Two live room views, teacher and student, joined to one class of the local classroom service
// with development logins, their realtime traffic over the loopback pair, their grants from the
// service and their calls over the scripted backend; the harness turns both on the manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "call_session/scripted_backend.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/pump.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/room/room_view.hpp"
#include "support/local_class.hpp"

namespace room::testing {

using control::ControlClient;
using testing_support::LocalService;
using namespace std::chrono_literals;

struct Side {
  std::optional<ControlClient> client;
  gui::Entity<call_session::MediaSession> media;
  std::shared_ptr<call_session::testing::ScriptedBackend> backend;
  std::vector<std::string> joined;
  gui::Entity<RoomView> view;
  gui::WindowHandle<RoomView> window;
  // The keep-awake calls, shared with the view's services: a view released after the fixture has
  // ended still makes its last call from a background job.
  struct Awake {
    std::mutex mutex;
    std::vector<bool> calls;
  };
  std::shared_ptr<Awake> awake = std::make_shared<Awake>();
  std::optional<gui::TestDriver> driver;
  std::string device;
};

class RoomClass : public ::testing::Test {
 protected:
  RoomClass() : RoomClass(LocalService::get()) {}
  explicit RoomClass(LocalService& service) : service(service) {}
  // The program's arguments as the room view reads them.
  virtual std::vector<std::string> room_arguments() const { return {}; }
  // The call over the scripted backend, each join kept; a fixture may give the real engine.
  virtual call_session::MediaServices media_services(Side& side) {
    call_session::MediaServices services;
    services.beep = [] {};
    services.record = [](std::string_view, Json) {};
    services.join = [&side](std::intptr_t, const call_session::CallCredentials& c,
                            const std::optional<realtime::RelayEndpoint>&) {
      side.joined.push_back(c.user_id);
      side.backend = std::make_shared<call_session::testing::ScriptedBackend>();
      side.backend->script = Json{{"phase", 2}};
      return call_session::CallParts{"trtc", side.backend, nullptr};
    };
    return services;
  }
  // The recordings folder of the views: none (nothing recorded) unless a fixture gives one.
  virtual std::optional<std::filesystem::path> recordings_folder() const { return std::nullopt; }
  // The pictures of the class's published preparation; none unless a fixture asks.
  virtual std::vector<std::string> picture_names() const { return {}; }
  // Their bytes as hexadecimal digits; the service's placeholder bytes (no picture) unless given.
  virtual std::string picture_hex() const { return {}; }
  // What the class's board holds before anyone joins; nothing unless a fixture puts it there.
  virtual void seed_board() {}
  void SetUp() override {
    service.reset();
    teacher.client.emplace(*ControlClient::create(service.address()));
    student.client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*teacher.client, "teacher"));
    ASSERT_TRUE(control::dev_login(*student.client, "student"));
    auto made = testing_support::make_local_class(service, *teacher.client, *student.client,
                                                  "直播课堂", picture_names(), picture_hex());
    ASSERT_TRUE(made) << made.error();
    lesson = std::move(*made);
    seed_board();
    if (HasFatalFailure()) return;
    const std::string& tenant = lesson.tenant;
    const std::string& lesson_id = lesson.lesson_id;
    const std::string& course_id = lesson.course_id;

    app.set_assets(::app::assets());
    for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
      side->device = base::Uuid::new_v4().to_string();
      auto joined = control::room::RoomClient::join(
          live.open, *side->client, {tenant, lesson_id, opens, side->device, false, false});
      ASSERT_TRUE(joined) << joined.error();
      side->media = app.new_entity<call_session::MediaSession>(
          [this, side](call_session::MediaSession::Cx& cx) {
            return call_session::MediaSession(cx, media_services(*side));
          });
      RoomServices services;
      services.keep_awake = [awake = side->awake](bool on) {
        std::lock_guard lock(awake->mutex);
        awake->calls.push_back(on);
      };
      services.record = [](std::string_view, Json) {};
      services.arguments = room_arguments();
      services.device_check_env = std::optional<std::string>("0");
      services.recording.folder = recordings_folder();
      gui::WindowOptions o;
      o.size = {1300, 900};
      side->window = app.open_window<RoomView>(o, [&](gui::Window&, gui::App& a) {
        side->view = a.new_entity<RoomView>([&](RoomView::Cx& cx) {
          return RoomView::make(std::move(*joined), opens ? "老师" : "学生", course_id, side->media,
                                cx, std::move(services));
        });
        return side->view;
      });
    }
    RoomView::link_loopback_peer(teacher.view, student.view, app);
    for (Side* side : {&teacher, &student}) side->driver.emplace(app, side->window);
    app.run_until_idle();
  }
  void TearDown() override {
    for (Side* side : {&teacher, &student}) side->driver.reset();
    for (Side* side : {&teacher, &student}) {
      if (side->view)
        side->view.update(app, [](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    }
    app.run_until_idle();
  }

  // Polls on the manual clock, with real time for the service between them (the teacher's end
  // is confirmed seconds after the student has seen it).
  // Background jobs are waited for only briefly: an upload blocks its job until the answer comes,
  // and the answer comes only through the transport pump, which runs on the foreground.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
      app.advance_clock(kRoomPollPeriod);
      app.run_until_idle(50ms);
      for (Side* side : {&teacher, &student}) side->driver->draw();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  const RoomView& v(const Side& s) const { return app.read(s.view); }
  bool in_call(const Side& s) const {
    return v(s).call_is_ours(app) && app.read(s.media).phase() == 2;
  }

  std::string dump(Side& s) { return s.driver->dump(); }
  bool shows_text(Side& s, const std::string& text) {
    return dump(s).find(text) != std::string::npos;
  }
  void click(Side& s, gui::ElementId id) {
    ASSERT_TRUE(s.driver->click(id)) << id.name.view();
    app.run_until_idle();
    s.driver->draw();
  }
  // The student's class in step with the teacher's: its hello reaches the teacher (said again
  // while the student still waits for the teacher's document).
  void student_in_step() {
    int turn = 0;
    ASSERT_TRUE(until([&] {
      if (turn++ % 50 == 0 && !v(student).state.pending) {
        app.update(v(student).chat_input,
                   [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                     t.set_text("老师好", cx);
                   });
        student.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.send_chat(cx); });
      }
      const auto& lines = v(teacher).state.messages;
      return lines && lines->dump().find("老师好") != std::string::npos &&
             !v(student).state.pending;
    })) << v(student).state.sync_notice;
  }
  // A student joins without the board: the teacher lets it write and type through the room's
  // grant of the board alone (the members panel's switch grants the materials with it).
  void let_student_write() {
    const Json id = v(student).state.participant["id"];
    ASSERT_TRUE(until([&] {
      const Json& rows = v(teacher).state.document_value()["participants"];
      return !v(teacher).state.pending &&
             std::ranges::any_of(rows, [&](const Json& p) { return p["id"] == id; });
    }));
    teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
      r.set_participant_permission(id, "board", true, cx);
    });
    ASSERT_TRUE(until([&] {
      return v(student).state.participant.value("canWriteBoard", false) &&
             shows_text(student, "可书写和打字");
    }));
  }
  // The student's index in the teacher's document.
  std::uint64_t student_row() {
    const Json& participants = v(teacher).state.document_value()["participants"];
    const Json& id = v(student).state.participant["id"];
    for (std::uint64_t i = 0; i < participants.size(); ++i)
      if (participants[i]["id"] == id) return i;
    return 0;
  }
  void shoot(Side& s, const char* name) {
    if (const char* dir = std::getenv("PELU_SHOTS"))
      s.driver->save_png(std::string(dir) + "/" + name + ".png");
  }

  LocalService& service;
  checks::LiveParts live = checks::loopback_parts();
  gui::App app{{.manual_clock = true}};
  Side teacher, student;
  testing_support::LocalClass lesson;
};

}  // namespace room::testing
