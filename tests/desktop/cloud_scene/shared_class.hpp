#pragma once
// Two shared board views, teacher and student, each over its own board in its own window,
// joined through their room clients to the local classroom service and linked by the loopback
// pair or, in one run, by the service's UDP event relay. A room harness does what the live room
// view does: it pumps both rooms and hands every new room state to its scene. Materials come
// from a preparation published for the class.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/pump.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/media/credentials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/control/service_address.hpp"
#include "core/model/service/grant.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/trtc/message_bus.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "local_service.hpp"

namespace cloud_scene::testing {

namespace mat = control::materials;
using control::ControlClient;
using control::room::RoomClient;
using testing_support::LocalService;

inline LocalService& relay_service() {
  static LocalService service({"--relay-port", "0"});
  return service;
}

// The room's event transport over the relay alone: the relay ticket of the media grant that the
// shared document's plan is granted, confirmed, and a media path that stays out of the room.
inline std::expected<std::shared_ptr<realtime::EventTransport>, std::string> relay_end(
    const RoomClient& room, const std::string& name) {
  const auto state = room.state();
  auto handle = room.handle();
  if (!handle) return std::unexpected(handle.error());
  auto granted = control::media::credentials(*handle, member(state.document_value(), "mediaPlan"),
                                             member(state.participant, "id").get<std::string>());
  if (!granted) return std::unexpected(granted.error());
  const model::service::Grant& fields = granted->grant;
  auto endpoint = realtime::RelayEndpoint::from_grant(fields);
  if (!endpoint) return std::unexpected(endpoint.error());
  if (!*endpoint) return std::unexpected(std::string("the grant names no relay"));
  auto relay = transport::relay::RelayTransport::bind(**endpoint);
  if (!relay) return std::unexpected(relay.error());
  for (int i = 0; i < 500 && !(*relay)->confirmed(); ++i) {
    (*relay)->receive();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!(*relay)->confirmed()) return std::unexpected(std::string("the relay never confirmed"));
  auto host = transport::trtc::RoomMessageBus::create()->join(name);
  host->set_phase(0);
  return std::make_shared<transport::dual::DualTransport>(
      std::make_shared<transport::trtc::TrtcTransport>(host), *relay,
      transport::dual::PathMode::RelayOnly);
}

struct Side {
  gui::Entity<scene::Board> board;
  gui::WindowHandle<scene::Board> window;
  gui::Entity<CloudScene> scene;
  std::optional<RoomClient> room;
  std::string device;
  std::shared_ptr<realtime::EventTransport> relay;
  control::room::Transport* end = nullptr;
};

class SharedClass : public ::testing::Test {
 protected:
  explicit SharedClass(bool over_relay = false)
      : over_relay(over_relay), service(over_relay ? relay_service() : LocalService::get()) {}
  void SetUp() override {
    service.reset();
    teacher.emplace(*ControlClient::create(service.address()));
    student.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*teacher, "teacher"));
    ASSERT_TRUE(control::dev_login(*student, "student"));
    auto teacher_account = control::load_account_data(*teacher, std::nullopt);
    auto student_account = control::load_account_data(*student, std::nullopt);
    ASSERT_TRUE(teacher_account && teacher_account->studio);
    ASSERT_TRUE(student_account);
    tenant = *teacher_account->studio;
    const std::string studio = *control::tenant_path(tenant, "");

    auto course = teacher->request<Json>(
        "POST", studio + "courses",
        Json{{"title", "共享白板"},
             {"teacherIds", Json::array({teacher_account->account.user.id})}});
    ASSERT_TRUE(course) << course.error();
    const std::string course_id = (*course)["id"];
    ASSERT_TRUE(teacher->request<Json>("PUT", studio + "courses/" + course_id + "/enrollments",
                                       Json{{"userId", student_account->account.user.id},
                                            {"role", "student"},
                                            {"status", "active"},
                                            {"expectedVersion", "0"}}));

    // Two pictures in a preparation, published as the class's version.
    service.assets(Json{{"add", Json::array({{{"courseId", course_id}, {"name", "一.png"}},
                                             {{"courseId", course_id}, {"name", "二.png"}}})}});
    auto prep = mat::create_preparation(*teacher, tenant, course_id, "课堂导入");
    ASSERT_TRUE(prep) << prep.error();
    auto library = fetch_course_library(*teacher, tenant, course_id);
    ASSERT_TRUE(library) << library.error();
    for (const auto& asset : library->assets)
      prep->items.push_back(*mat::get_manifest(*teacher, tenant, asset));
    ASSERT_TRUE(mat::save_preparation(*teacher, tenant, *prep));
    auto published = mat::publish_preparation(*teacher, tenant,
                                              *mat::get_preparation(*teacher, tenant, prep->id));
    ASSERT_TRUE(published) << published.error();
    auto version = fetch_preparation_snapshot(*teacher, tenant, *published);
    ASSERT_TRUE(version) << version.error();
    ASSERT_EQ(version->items.size(), 2u);
    for (const auto& item : version->items) {
      sources.push_back(model::board::Source{model::board::Source::File{
          item.asset_version_id, item.manifest_id, *base::Uuid::parse(*published), item.id}});
    }

    const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
    auto lesson = teacher->request<Json>(
        "POST", studio + "lessons",
        Json{{"courseId", course_id},
             {"title", "共享白板课"},
             {"startsAt",
              base::rfc3339::format_utc(
                  std::chrono::duration_cast<std::chrono::milliseconds>(starts.time_since_epoch())
                      .count())},
             {"endsAt",
              base::rfc3339::format_utc(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            (starts + std::chrono::minutes(45)).time_since_epoch())
                                            .count())},
             {"timeZone", "Asia/Shanghai"}});
    ASSERT_TRUE(lesson) << lesson.error();
    lesson_id = (*lesson)["id"];

    app.set_assets(::app::assets());
    for (auto [side, client, opens] :
         {std::tuple{&teach, &*teacher, true}, std::tuple{&learn, &*student, false}}) {
      side->device = base::Uuid::new_v4().to_string();
      auto joined = RoomClient::join(live.open, *client,
                                     {tenant, lesson_id, opens, side->device, false, false});
      ASSERT_TRUE(joined) << joined.error();
      side->room.emplace(std::move(*joined));
      gui::WindowOptions o;
      o.size = {900, 700};
      // Side by side, for the screen of the tests on X.
      o.bounds = gui::Bounds{{opens ? 0.0f : 920.0f, 0}, {900, 700}};
      open_board(*side, o);
      side->scene = app.new_entity<CloudScene>(
          [&](CloudScene::Cx& cx) { return CloudScene::make(side->board, course_id, cx); });
    }
    if (over_relay) {
      for (auto [side, name] : {std::pair{&teach, "teacher"}, std::pair{&learn, "student"}}) {
        auto end = relay_end(*side->room, name);
        ASSERT_TRUE(end) << end.error();
        side->relay = std::move(*end);
      }
      teach.end = teach.relay.get();
      learn.end = learn.relay.get();
    } else {
      auto linked = live.link(*teach.room, *learn.room);
      ASSERT_TRUE(linked) << linked.error();
      ends = std::move(*linked);
      teach.end = ends.first.get();
      learn.end = ends.second.get();
    }
    app.run_until_idle();
  }
  // Opens the side's window with its board; a fixture may show the board inside another view.
  virtual void open_board(Side& side, const gui::WindowOptions& o) {
    side.window = app.open_window<scene::Board>(o, [&](gui::Window&, gui::App& a) {
      side.board =
          a.new_entity<scene::Board>([](scene::Board::Cx& cx) { return scene::Board(cx); });
      return side.board;
    });
  }
  void TearDown() override {
    for (Side* side : {&teach, &learn})
      if (side->room) side->room->leave();
    app.run_until_idle();
    service.set_checks(Json::object());
  }

  // One turn of the room view: pump, hand the states over, run the 150 ms refresh.
  void turn() {
    checks::pump({*teach.room, *learn.room, teach.end, learn.end});
    if (room_clock) room_clock->advance_ms(150);
    for (Side* side : {&teach, &learn}) {
      const auto state = side->room->state();
      auto handle = state.joined ? side->room->handle() : std::unexpected(std::string());
      side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
        s.apply_room_state(state, handle ? std::optional(*handle) : std::nullopt, cx);
      });
    }
    app.advance_clock(std::chrono::milliseconds(150));
    // Not until every background job ends: a student's submission waits for its answer, which
    // only the next pump brings in.
    app.run_until_idle(std::chrono::milliseconds(20));
  }
  // Turns until `done` holds, at most `turns` of them 20 ms apart.
  bool until(const std::function<bool()>& done, int turns = 300) {
    for (int i = 0; i < turns; ++i) {
      turn();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The teacher's client grants the student board writing and, when asked, material editing,
  // as the room view's grant does; true once the answer came and `arrived` holds.
  bool grant_student(bool materials, const std::function<bool()>& arrived) {
    const Json body{{"participantId", learn.room->state().participant.at("id")},
                    {"audio", false},
                    {"video", false},
                    {"screen", false},
                    {"board", true},
                    {"materials", materials}};
    std::atomic<bool> answered{false};
    std::expected<Json, std::string> granted = std::unexpected(std::string("no answer"));
    std::thread grant([&] {
      granted =
          control::scene::submit(*teach.room->handle(), "control/participant.permissions", body);
      answered = true;
    });
    const bool ok = until([&] { return answered.load() && arrived(); });
    grant.join();
    EXPECT_TRUE(granted) << granted.error();
    return ok && granted;
  }
  // Both windows drawn (refreshed first when asked): their frame steps open and place the page
  // windows of web objects.
  void draw_windows(bool refresh = false) {
    for (Side* side : {&teach, &learn}) {
      (void)app.update_window(side->window, [refresh](gui::Window& w, gui::App& a) {
        if (refresh) w.refresh();
        w.draw(a);
      });
    }
  }
  // `until`, drawing both windows every turn.
  bool drawn_until(const std::function<bool()>& done) {
    return until([&] {
      draw_windows();
      return done();
    });
  }
  std::vector<std::pair<Uuid, scene::Rect>> shown(const Side& side) {
    std::vector<std::pair<Uuid, scene::Rect>> out;
    const scene::Board& b = app.read(side.board);
    for (const Uuid& id : b.locks().shared_ids)
      if (const auto* o = b.model.doc.get(id)) out.emplace_back(id, o->frame);
    std::ranges::sort(out, {}, &std::pair<Uuid, scene::Rect>::first);
    return out;
  }
  bool same_boards(std::size_t count) {
    const auto a = shown(teach);
    return a.size() == count && a == shown(learn);
  }

  void add_two();
  std::size_t file_materials(const Side& side) {
    return std::ranges::count_if(app.read(side.scene).replica.objects, [](const auto& entry) {
      return std::holds_alternative<model::board::Source::File>(entry.second.source.value);
    });
  }
  std::string failure() {
    const auto& failed = app.read(teach.scene).replica.failed;
    return failed ? failed->second : std::string();
  }
  void move_first(float y) {
    teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.replica.set_local_placement(first, model::board::Placement{{}, 120, y, 200, 150, 0});
      s.sync_listed_objects(cx);
    });
  }
  bool student_shows(float y) {
    const auto& r = app.read(learn.scene).replica;
    if (!r.objects.contains(first) || r.objects.at(first).placement.y != y) return false;
    const auto* o = app.read(learn.board).model.doc.get(first);
    return o && o->frame.position.y == y;
  }
  // Cuts one client's connection on its own thread (the request waits for the rejoin) while
  // the harness keeps turning; true when the request answered and `done` holds.
  bool cut_while(const Side& side, const std::function<void()>& meanwhile,
                 const std::function<bool()>& done) {
    std::atomic<bool> answered{false};
    std::expected<Json, std::string> answer = std::unexpected(std::string("no answer"));
    Json body = checks::cut_request(side.room->state());
    body["deviceId"] = side.device;
    std::thread cutter([&] {
      answer = teacher->request<Json>("POST", "v1/_test/disconnect", body);
      answered = true;
    });
    turn();
    meanwhile();
    const bool reached = until([&] { return answered.load() && done(); });
    cutter.join();
    EXPECT_TRUE(answer) << answer.error();
    return reached;
  }

  const Uuid first = Uuid::new_v4(), second = Uuid::new_v4();
  // Rooms whose realtime clients run on a clock each turn moves as far as the board's: their
  // resends over a lossy link come after turns, not seconds. Set before SetUp.
  void rooms_on_turn_clock() {
    // A client's threads read its clock after the client is released (the last checkpoint
    // and the leave), so after this fixture has gone: the clock is kept for the whole run.
    static auto* kept = new std::vector<std::unique_ptr<base::ManualClock>>();
    kept->push_back(std::make_unique<base::ManualClock>(base::system_clock().unix_ms(),
                                                        base::system_clock().steady_ms()));
    room_clock = kept->back().get();
    live.open = realtime::room_link::opener({.clock = room_clock});
  }

  const bool over_relay;
  base::ManualClock* room_clock = nullptr;  // outlives the rooms' clients and their threads
  LocalService& service;
  std::optional<ControlClient> teacher, student;
  std::string tenant, lesson_id;
  std::vector<model::board::Source> sources;
  checks::LiveParts live = checks::loopback_parts();
  checks::LinkedRooms ends;
  gui::App app{{.manual_clock = true}};
  Side teach, learn;
};

inline void SharedClass::add_two() {
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.replica.add_material(first, {sources[0], "一"}, {{}, 40, 40, 200, 150, 0});
    s.replica.add_material(second, {sources[1], "二"}, {{}, 300, 40, 200, 150, 1});
    s.sync_listed_objects(cx);
  });
  // The teacher's call pictures of the present participants come as live materials beside them.
  ASSERT_TRUE(until([&] { return same_boards(2) && file_materials(learn) == 2; })) << failure();
}

}  // namespace cloud_scene::testing
