#pragma once
// A teacher's and a student's live room view in one class of the local classroom service, each in
// an offscreen window of its own with a test driver, their realtime traffic over the loopback
// pair and their calls over the scripted backend; the manual clock kept in step with real time.
// For the benches that time what one side does until the other shows it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/call_session/scripted_backend.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/room_view.hpp"
#include "support/local_class.hpp"

namespace bench {

struct RoomSide {
  std::optional<control::ControlClient> client;
  gui::Entity<call_session::MediaSession> media;
  std::shared_ptr<call_session::testing::ScriptedBackend> backend;
  gui::Entity<room::RoomView> view;
  gui::WindowHandle<room::RoomView> window;
  std::optional<gui::TestDriver> driver;
};

class RoomPair {
 public:
  using Clock = std::chrono::steady_clock;

  // The service's class with `pictures` in its published preparation; `arguments` as the room
  // views read the program's. None when the class could not be set up; the pair says why on stderr.
  static std::unique_ptr<RoomPair> open(gui::App& app, testing_support::LocalService& service,
                                        const std::string& title,
                                        const std::vector<std::string>& pictures = {},
                                        std::vector<std::string> arguments = {}) {
    auto pair = std::unique_ptr<RoomPair>(new RoomPair(app));
    app.set_assets(::app::assets());
    for (auto [side, role] :
         {std::pair{&pair->teacher, "teacher"}, std::pair{&pair->student, "student"}}) {
      side->client.emplace(*control::ControlClient::create(service.address()));
      if (!control::dev_login(*side->client, role)) return fail("sign-in");
    }
    auto made = testing_support::make_local_class(service, *pair->teacher.client,
                                                  *pair->student.client, title, pictures);
    if (!made) return fail(made.error());
    pair->lesson = std::move(*made);
    for (auto [side, opens] : {std::pair{&pair->teacher, true}, std::pair{&pair->student, false}}) {
      auto joined =
          control::room::RoomClient::join(pair->live.open, *side->client,
                                          {pair->lesson.tenant, pair->lesson.lesson_id, opens,
                                           base::Uuid::new_v4().to_string(), false, false});
      if (!joined) return fail(joined.error());
      side->media =
          app.new_entity<call_session::MediaSession>([side](call_session::MediaSession::Cx& cx) {
            call_session::MediaServices services;
            services.beep = [] {};
            services.record = [](std::string_view, base::json::Json) {};
            services.join = [side](std::intptr_t, const call_session::CallCredentials&,
                                   const std::optional<realtime::RelayEndpoint>&) {
              side->backend = std::make_shared<call_session::testing::ScriptedBackend>();
              side->backend->script = base::json::Json{{"phase", 2}};
              return call_session::CallParts{"trtc", side->backend, nullptr};
            };
            return call_session::MediaSession(cx, std::move(services));
          });
      room::RoomServices services;
      services.keep_awake = [](bool) {};
      services.record = [](std::string_view, base::json::Json) {};
      services.arguments = arguments;
      services.device_check_env = std::optional<std::string>("0");
      gui::WindowOptions o;
      o.size = {1300, 900};
      side->window = app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
        side->view = a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
          return room::RoomView::make(std::move(*joined), opens ? "老师" : "学生",
                                      pair->lesson.course_id, side->media, cx, std::move(services));
        });
        return side->view;
      });
      side->driver.emplace(app, side->window);
    }
    room::RoomView::link_loopback_peer(pair->teacher.view, pair->student.view, app);
    return pair;
  }
  ~RoomPair() {
    for (RoomSide* side : {&teacher, &student}) {
      if (side->view)
        side->view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.leave_room(cx); });
      side->driver.reset();
    }
    app.run_until_idle();
  }

  // The clock moved by the real time since the last step, the work run; `draw`: both windows drawn.
  void step(bool draw = true) {
    const auto now = Clock::now();
    app.advance_clock(now - last_);
    last_ = now;
    app.run_until_idle();
    if (!draw) return;
    teacher.driver->draw();
    student.driver->draw();
  }
  bool until(const std::function<bool()>& done, std::chrono::seconds limit, bool draw = true,
             std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      step(draw);
      if (done()) return true;
      std::this_thread::sleep_for(pause);
    }
    return false;
  }
  const room::RoomView& view(const RoomSide& s) const { return app.read(s.view); }
  bool in_call(const RoomSide& s) const {
    return view(s).call_is_ours(app) && app.read(s.media).phase() == 2;
  }

  // A student joins without the board: the teacher lets it write through the room's grant of
  // the board alone.
  bool let_student_write(std::chrono::seconds limit) {
    const base::json::Json id = view(student).state.participant["id"];
    const auto listed = [&] {
      const base::json::Json& rows = view(teacher).state.document_value()["participants"];
      return !view(teacher).state.pending &&
             std::ranges::any_of(rows, [&](const base::json::Json& p) { return p["id"] == id; });
    };
    if (!until(listed, limit)) return false;
    teacher.view.update(app, [&](room::RoomView& r, room::RoomView::Cx& cx) {
      r.set_participant_permission(id, "board", true, cx);
    });
    return until([&] { return view(student).state.participant.value("canWriteBoard", false); },
                 limit);
  }

  gui::App& app;
  checks::LiveParts live = checks::loopback_parts();
  testing_support::LocalClass lesson;
  RoomSide teacher, student;

 private:
  explicit RoomPair(gui::App& a) : app(a) {}
  static std::unique_ptr<RoomPair> fail(const std::string& why) {
    std::fprintf(stderr, "class not set up: %s\n", why.c_str());
    return nullptr;
  }
  Clock::time_point last_ = Clock::now();
};

}  // namespace bench
