/*
 * Builds a class with a teacher and a student against a local service and drives both sides by
 * hand. Opening it logs both in, creates a course and a lesson, joins each to the room, gives each
 * a board window with a scene, and links the two rooms. From then on nothing moves by itself: each
 * turn pumps the rooms, passes their state to the scenes and advances the shared app's manual
 * clock. Turns may run only on a pair that opened successfully, since they use both rooms and the
 * link unchecked.
 */
#include "class_pair.hpp"

#include <chrono>
#include <thread>

#include "board_window.hpp"
#include "core/base/rfc3339.hpp"
#include "core/checks/pump.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/service_address.hpp"

namespace cloud_bench {

namespace {

using base::json::Json;
using cloud_scene::CloudScene;
using control::room::RoomClient;

std::string utc(std::chrono::system_clock::time_point at) {
  return base::rfc3339::format_utc(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

}  // namespace

// Any failed step returns null, which destroys the half-built pair, so the destructor must cope
// with sides that have no room or scene yet.
std::unique_ptr<ClassPair> ClassPair::open() {
  auto pair = std::make_unique<ClassPair>();
  ClassPair& p = *pair;
  p.teacher.emplace(*control::ControlClient::create(p.service.address()));
  p.student.emplace(*control::ControlClient::create(p.service.address()));
  if (!control::dev_login(*p.teacher, "teacher") || !control::dev_login(*p.student, "student"))
    return nullptr;
  auto teacher_account = control::load_account_data(*p.teacher, std::nullopt);
  auto student_account = control::load_account_data(*p.student, std::nullopt);
  if (!teacher_account || !teacher_account->studio || !student_account) return nullptr;
  const std::string tenant = *teacher_account->studio;
  // An empty tail yields the studio's path prefix, to which the requests below append directly.
  const std::string studio = *control::tenant_path(tenant, "");
  auto course = p.teacher->request<Json>(
      "POST", studio + "courses",
      Json{{"title", "共享"}, {"teacherIds", Json::array({teacher_account->account.user.id})}});
  if (!course) return nullptr;
  const std::string course_id = (*course)["id"];
  if (!p.teacher->request<Json>("PUT", studio + "courses/" + course_id + "/enrollments",
                                Json{{"userId", student_account->account.user.id}, {"role", "student"},
                                     {"status", "active"}, {"expectedVersion", "0"}}))
    return nullptr;
  // The lesson lies ahead of the present: opened at 08:00 UTC, it runs from 18:00 to 18:45.
  const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
  auto lesson = p.teacher->request<Json>(
      "POST", studio + "lessons",
      Json{{"courseId", course_id}, {"title", "课"}, {"startsAt", utc(starts)},
           {"endsAt", utc(starts + std::chrono::minutes(45))}, {"timeZone", "Asia/Shanghai"}});
  if (!lesson) return nullptr;
  // The teacher's side comes first and is the only one to pass true for opens; the student then
  // joins the same lesson.
  for (auto [side, client, opens] : {std::tuple{&p.teach, &*p.teacher, true},
                                     std::tuple{&p.learn, &*p.student, false}}) {
    auto joined = RoomClient::join(p.live.open, *client,
                                   {tenant, (*lesson)["id"].get<std::string>(), opens,
                                    base::Uuid::new_v4().to_string(), false, false});
    if (!joined) return nullptr;
    side->room.emplace(std::move(*joined));
    side->window = board_bench::open_board_window(p.app, side->board);
    side->scene = p.app.new_entity<CloudScene>(
        [&](CloudScene::Cx& cx) { return CloudScene::make(side->board, course_id, cx); });
  }
  // Linking needs both rooms, so it has to wait until the loop has joined them.
  auto linked = p.live.link(*p.teach.room, *p.learn.room);
  if (!linked) return nullptr;
  p.linked = std::move(*linked);
  return pair;
}

// Both rooms are left before any window closes. A scene is created right after its window, so its
// presence shows that there is a window to close.
ClassPair::~ClassPair() {
  for (ClassSide* side : {&teach, &learn})
    if (side->room) side->room->leave();
  for (ClassSide* side : {&teach, &learn})
    if (side->scene) app.close_window(side->window);
  app.run_until_idle();
}

// Pumping comes first so that the scenes get the state it produced. A side that is not joined
// passes no handle. The app's clock moves 20 ms by hand, while the 5 ms sleep gives real time to
// work outside this thread.
void ClassPair::turn() {
  checks::pump({*teach.room, *learn.room, linked.first.get(), linked.second.get()});
  for (ClassSide* side : {&teach, &learn}) {
    const auto state = side->room->state();
    auto handle = state.joined ? side->room->handle() : std::unexpected(std::string());
    side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.apply_room_state(state, handle ? std::optional(*handle) : std::nullopt, cx);
    });
  }
  app.advance_clock(std::chrono::milliseconds(20));
  app.run_until_parked();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A turn always precedes the check, even if the condition already holds. Giving up takes 3000
// turns, which is 60 s on the app's clock and at least 15 s of real sleep.
bool ClassPair::until(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    turn();
    if (done()) return true;
  }
  return false;
}

}  // namespace cloud_bench
