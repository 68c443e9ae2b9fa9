#include "window_move.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/room_view.hpp"
#include "support/local_class.hpp"

namespace bench::classroom {
namespace {

using Clock = std::chrono::steady_clock;
using base::json::Json;

struct Side {
  std::optional<control::ControlClient> client;
  gui::Entity<scene::media::MediaSession> media;
  gui::Entity<room::RoomView> view;
  gui::WindowHandle<room::RoomView> window;
  std::optional<gui::TestDriver> driver;
};

room::RoomServices quiet_services() {
  room::RoomServices services;
  services.keep_awake = [](bool) {};
  services.record = [](std::string_view, Json) {};
  services.arguments = std::vector<std::string>{};
  services.device_check_env = std::optional<std::string>("0");
  return services;
}

std::optional<WindowMoveTimes> failed(const char* where) {
  std::fprintf(stderr, "window_move_seen_p95_ms: failed at %s\n", where);
  return std::nullopt;
}

}  // namespace

std::optional<WindowMoveTimes> window_move_times(int moves) {
  auto& service = testing_support::LocalService::get();
  service.reset();
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  Side teacher, student;
  for (auto [side, role] : {std::pair{&teacher, "teacher"}, std::pair{&student, "student"}}) {
    side->client.emplace(*control::ControlClient::create(service.address()));
    if (!control::dev_login(*side->client, role)) return failed("sign-in");
  }
  auto lesson = testing_support::make_local_class(service, *teacher.client, *student.client, "移动窗口", {"一.png"});
  if (!lesson) return failed(lesson.error().c_str());
  checks::LiveParts live = checks::loopback_parts();
  for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
    auto joined = control::room::RoomClient::join(
        live.open, *side->client, {lesson->tenant, lesson->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
    if (!joined) return failed("join");
    side->media = app.new_entity<scene::media::MediaSession>([](scene::media::MediaSession::Cx& cx) {
      scene::media::MediaServices services;
      services.beep = [] {};
      services.record = [](std::string_view, Json) {};
      return scene::media::MediaSession(cx, std::move(services));
    });
    gui::WindowOptions o;
    o.size = {1300, 900};
    side->window = app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
      side->view = a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
        return room::RoomView::make(std::move(*joined), "移动窗口", lesson->course_id, side->media, cx, quiet_services());
      });
      return side->view;
    });
    side->driver.emplace(app, side->window);
  }
  room::RoomView::link_loopback_peer(teacher.view, student.view, app);

  // The manual clock kept in step with real time; both windows drawn every turn.
  auto last = Clock::now();
  const auto step = [&] {
    const auto now = Clock::now();
    app.advance_clock(now - last);
    last = now;
    app.run_until_idle();
    teacher.driver->draw();
    student.driver->draw();
  };
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  const auto view = [&](const Side& s) -> const room::RoomView& { return app.read(s.view); };
  const auto board = [&](const Side& s) { return app.read(view(s).classroom).board; };
  const auto frame = [&](const Side& s, const base::Uuid& id) -> std::optional<scene::Rect> {
    const auto* o = app.read(board(s)).model.doc.get(id);
    return o ? std::optional(o->frame) : std::nullopt;
  };
  const auto title_of = [&](Side& s, const base::Uuid& id) -> std::optional<gui::Point> {
    const scene::Board& b = app.read(board(s));
    const auto controls = [&b](const scene::SceneObject& o) {
      return ::classroom::has_controls(b, o, ::classroom::window_locks(b, o.id).controls);
    };
    for (const auto& w : ::classroom::place_material_windows(b.model, b.minimized, controls)) {
      if (w.object != id) continue;
      auto title = s.driver->bounds(gui::ElementId("material-title", w.index));
      if (!title) return std::nullopt;
      return gui::Point{title->origin.x + title->size.width * 0.5f, title->origin.y + title->size.height * 0.5f};
    }
    return std::nullopt;
  };

  if (!until([&] {
        return app.read(view(teacher).live_document).can_edit_materials && app.read(view(student).live_document).room &&
               !view(student).state.pending;
      }, std::chrono::seconds(30))) {
    return failed("in class");
  }
  WindowMoveTimes times;
  const auto inserted = Clock::now();
  view(teacher).live_document.update(app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
    s.insert_object(cloud_scene::ClassMaterial{"一", lesson->pictures.at(0)}, scene::Vec2{120, 100}, cx);
  });
  std::optional<base::Uuid> id;
  if (!until([&] {
        for (const auto& [key, material] : app.read(view(teacher).live_document).replica.objects)
          if (material.source == lesson->pictures[0]) id = key;
        return id && frame(teacher, *id) && frame(teacher, *id) == frame(student, *id);
      }, std::chrono::seconds(30))) {
    return failed("insert");
  }
  times.insert_seen_ms = std::chrono::duration<double, std::milli>(Clock::now() - inserted).count();

  for (int i = 0; i < moves; ++i) {
    const auto from = title_of(teacher, *id);
    if (!from) return failed("title");
    // Back and forth, so the window stays on the board.
    const float dx = i % 2 ? -140.0f : 140.0f;
    const float dy = i % 2 ? -60.0f : 60.0f;
    teacher.driver->drag(*from, {from->x + dx, from->y + dy});
    const auto released = Clock::now();
    app.run_until_idle();
    const auto target = frame(teacher, *id);
    if (!target) return failed("moved away");
    if (!until([&] { return frame(student, *id) == target; }, std::chrono::seconds(10))) return failed("move");
    times.move_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - released).count());
    // The teacher's own write confirmed before the next drag, as a hand would pause.
    (void)until([&] { return !view(teacher).state.pending; }, std::chrono::seconds(5));
  }
  for (Side* side : {&teacher, &student}) {
    side->view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.leave_room(cx); });
    side->driver.reset();
  }
  app.run_until_idle();
  return times;
}

}  // namespace bench::classroom
