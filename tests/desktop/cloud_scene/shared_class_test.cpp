// Two shared board views, teacher and student, each over its own board in its own window,
// joined through their room clients to the local classroom service and linked by the loopback
// pair. A room harness does what the live room view does: it pumps both rooms and hands every
// new room state to its scene. Materials come from a preparation published for the class.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/rfc3339.hpp"
#include "core/control/account_data.hpp"
#include "core/checks/pump.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/service_address.hpp"
#include "core/checks/live_parts.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "local_service.hpp"

namespace cloud_scene {
namespace {

namespace mat = control::materials;
using control::ControlClient;
using control::room::RoomClient;
using testing_support::LocalService;

struct Side {
  gui::Entity<scene::Board> board;
  gui::WindowHandle<scene::Board> window;
  gui::Entity<CloudScene> scene;
  std::optional<RoomClient> room;
  std::string device;
};

class SharedClass : public ::testing::Test {
 protected:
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
        Json{{"title", "共享白板"}, {"teacherIds", Json::array({teacher_account->account.user.id})}});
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
    for (const auto& asset : library->assets) prep->items.push_back(*mat::get_manifest(*teacher, tenant, asset));
    ASSERT_TRUE(mat::save_preparation(*teacher, tenant, *prep));
    auto published = mat::publish_preparation(*teacher, tenant, *mat::get_preparation(*teacher, tenant, prep->id));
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
             {"startsAt", base::rfc3339::format_utc(std::chrono::duration_cast<std::chrono::milliseconds>(starts.time_since_epoch()).count())},
             {"endsAt", base::rfc3339::format_utc(std::chrono::duration_cast<std::chrono::milliseconds>((starts + std::chrono::minutes(45)).time_since_epoch()).count())},
             {"timeZone", "Asia/Shanghai"}});
    ASSERT_TRUE(lesson) << lesson.error();
    const std::string lesson_id = (*lesson)["id"];

    app.set_assets(::app::assets());
    for (auto [side, client, opens] : {std::tuple{&teach, &*teacher, true}, std::tuple{&learn, &*student, false}}) {
      side->device = base::Uuid::new_v4().to_string();
      auto joined = RoomClient::join(live.open, *client,
                                     {tenant, lesson_id, opens, side->device, false, false});
      ASSERT_TRUE(joined) << joined.error();
      side->room.emplace(std::move(*joined));
      gui::WindowOptions o;
      o.size = {900, 700};
      side->window = app.open_window<scene::Board>(o, [&](gui::Window&, gui::App& a) {
        side->board = a.new_entity<scene::Board>([](scene::Board::Cx& cx) { return scene::Board(cx); });
        return side->board;
      });
      side->scene = app.new_entity<CloudScene>(
          [&](CloudScene::Cx& cx) { return CloudScene::make(side->board, course_id, cx); });
    }
    auto linked = live.link(*teach.room, *learn.room);
    ASSERT_TRUE(linked) << linked.error();
    ends = std::move(*linked);
    app.run_until_idle();
  }
  void TearDown() override {
    for (Side* side : {&teach, &learn})
      if (side->room) side->room->leave();
    app.run_until_idle();
  }

  // One turn of the room view: pump, hand the states over, run the 150 ms refresh.
  void turn() {
    checks::pump({*teach.room, *learn.room, ends.first.get(), ends.second.get()});
    for (Side* side : {&teach, &learn}) {
      const auto state = side->room->state();
      auto handle = state.joined ? side->room->handle() : std::unexpected(std::string());
      side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
        s.apply_room_state(state, handle ? std::optional(*handle) : std::nullopt, cx);
      });
    }
    app.advance_clock(std::chrono::milliseconds(150));
    app.run_until_idle();
  }
  // Turns until `done` holds, at most 300 of them 20 ms apart.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
      turn();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::vector<std::pair<Uuid, scene::Rect>> shown(const Side& side) {
    std::vector<std::pair<Uuid, scene::Rect>> out;
    const scene::Board& b = app.read(side.board);
    for (const Uuid& id : b.shared_ids)
      if (const auto* o = b.model.doc.get(id)) out.emplace_back(id, o->frame);
    std::ranges::sort(out, {}, &std::pair<Uuid, scene::Rect>::first);
    return out;
  }
  bool same_boards(std::size_t count) {
    const auto a = shown(teach);
    return a.size() == count && a == shown(learn);
  }

  void add_two();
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
  LocalService& service = LocalService::get();
  std::optional<ControlClient> teacher, student;
  std::string tenant;
  std::vector<model::board::Source> sources;
  checks::LiveParts live = checks::loopback_parts();
  checks::LinkedRooms ends;
  gui::App app{{.manual_clock = true}};
  Side teach, learn;
};

void SharedClass::add_two() {
  ASSERT_TRUE(until([&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.replica.add_material(first, {sources[0], "一"}, {{}, 40, 40, 200, 150, 0});
    s.replica.add_material(second, {sources[1], "二"}, {{}, 300, 40, 200, 150, 1});
    s.sync_listed_objects(cx);
  });
  ASSERT_TRUE(until([&] { return same_boards(2) && app.read(learn.scene).replica.objects.size() == 2; }))
      << failure();
}

TEST_F(SharedClass, TheTeachersMaterialsAndMoveReachBothBoards) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.replica.set_local_placement(first, model::board::Placement{{}, 120, 260, 200, 150, 0});
    s.sync_listed_objects(cx);
  });
  ASSERT_TRUE(until([&] {
    const auto& r = app.read(learn.scene).replica;
    return r.objects.contains(first) && r.objects.at(first).placement.y == 260 && same_boards(2);
  }));
  EXPECT_EQ(shown(learn)[first < second ? 0 : 1].second, scene::make_rect(120, 260, 200, 150));
  EXPECT_FALSE(app.read(teach.scene).replica.failed.has_value());
}

TEST_F(SharedClass, AStudentDroppedWhileTheTeacherMovesSeesTheNewFrameAfterTheRejoin) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  const std::string connection = learn.room->state().connectionId;
  EXPECT_TRUE(cut_while(learn, [&] { move_first(300); }, [&] { return student_shows(300); }));
  EXPECT_NE(learn.room->state().connectionId, connection);
  EXPECT_EQ(failure(), "");
}

TEST_F(SharedClass, ATeacherDroppedMidMoveDeliversItAfterTheRejoinWithoutARetry) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  const std::string connection = teach.room->state().connectionId;
  EXPECT_TRUE(cut_while(teach, [&] { move_first(320); }, [&] { return student_shows(320); }))
      << failure();
  EXPECT_NE(teach.room->state().connectionId, connection);
  EXPECT_EQ(failure(), "");
  EXPECT_TRUE(app.read(teach.scene).can_edit_materials);
}

}  // namespace
}  // namespace cloud_scene
