#pragma once
// A teacher and a student joined to one class of the local classroom service, each with a shared
// board view over a board in a window of its own, linked by the loopback pair; a turn does what
// the live room view does between its polls. For the benches that time work reaching the student.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "board_window.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/pump.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/room/room_client.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "support/local_class.hpp"

namespace bench {

struct ClassSide {
  gui::Entity<scene::Board> board;
  gui::Entity<cloud_scene::CloudScene> scene;
  std::optional<control::room::RoomClient> room;
};

class ClassPair {
 public:
  // Opens a side's window and gives the board in it.
  using OpenBoard = std::function<gui::Entity<scene::Board>(bool teacher, gui::App&)>;

  // None when the class cannot be set up; the pair then says why on stderr.
  static std::unique_ptr<ClassPair> make(gui::App& app, testing_support::LocalService& service,
                                         const OpenBoard& open) {
    auto pair = std::unique_ptr<ClassPair>(new ClassPair(app));
    pair->teacher_client.emplace(*control::ControlClient::create(service.address()));
    pair->student_client.emplace(*control::ControlClient::create(service.address()));
    auto& teacher = *pair->teacher_client;
    auto& student = *pair->student_client;
    if (!control::dev_login(teacher, "teacher") || !control::dev_login(student, "student"))
      return fail("sign-in");
    auto made = testing_support::make_local_class(service, teacher, student, "共享");
    if (!made) return fail(made.error());
    pair->tenant = made->tenant;
    pair->course_id = made->course_id;
    for (auto [side, client, opens] :
         {std::tuple{&pair->teach, &teacher, true}, std::tuple{&pair->learn, &student, false}}) {
      auto joined = control::room::RoomClient::join(
          pair->live.open, *client,
          {pair->tenant, made->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
      if (!joined) return fail(joined.error());
      side->room.emplace(std::move(*joined));
      side->board = open(opens, app);
      side->scene = app.new_entity<cloud_scene::CloudScene>([&](cloud_scene::CloudScene::Cx& cx) {
        return cloud_scene::CloudScene::make(side->board, pair->course_id, cx);
      });
    }
    auto linked = pair->live.link(*pair->teach.room, *pair->learn.room);
    if (!linked) return fail(linked.error());
    pair->ends = std::move(*linked);
    if (!pair->until([&p = *pair] {
          return p.app.read(p.teach.scene).can_edit_materials && p.app.read(p.learn.scene).room;
        }))
      return fail("the teacher never got the class");
    return pair;
  }
  // Each board alone in a bench board window, its handle added to `windows` for the caller to
  // close.
  static std::unique_ptr<ClassPair> in_board_windows(
      gui::App& app, testing_support::LocalService& service,
      std::vector<gui::WindowHandle<scene::Board>>& windows) {
    return make(app, service, [&windows](bool, gui::App& a) {
      gui::Entity<scene::Board> board;
      windows.push_back(board_bench::open_board_window(a, board));
      return board;
    });
  }
  ~ClassPair() {
    for (ClassSide* side : {&teach, &learn})
      if (side->room) side->room->leave();
    app.run_until_idle();
  }

  // One turn of the room view: pump, hand the states over, let 20 ms pass.
  void turn() {
    checks::pump({*teach.room, *learn.room, ends.first.get(), ends.second.get()});
    for (ClassSide* side : {&teach, &learn}) {
      const auto state = side->room->state();
      auto handle = state.joined ? side->room->handle() : std::unexpected(std::string());
      side->scene.update(app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        s.apply_room_state(state, handle ? std::optional(*handle) : std::nullopt, cx);
      });
    }
    app.advance_clock(std::chrono::milliseconds(20));
    app.run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  bool until(const std::function<bool()>& done, int turns = 3000) {
    for (int i = 0; i < turns; ++i) {
      turn();
      if (done()) return true;
    }
    return false;
  }

  gui::App& app;
  checks::LiveParts live = checks::loopback_parts();
  std::optional<control::ControlClient> teacher_client, student_client;
  std::string tenant, course_id;
  ClassSide teach, learn;
  checks::LinkedRooms ends;

 private:
  explicit ClassPair(gui::App& a) : app(a) {}
  static std::unique_ptr<ClassPair> fail(const std::string& why) {
    std::fprintf(stderr, "class not set up: %s\n", why.c_str());
    return nullptr;
  }
};

}  // namespace bench
