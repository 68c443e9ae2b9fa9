#include "share_to_student.hpp"

#include <QImage>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include "board_window.hpp"
#include "core/base/rfc3339.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/pump.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/service_address.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "local_service.hpp"

namespace cloud_bench {

namespace {

using base::json::Json;
using cloud_scene::CloudScene;
using control::room::RoomClient;

struct Side {
  gui::Entity<scene::Board> board;
  gui::WindowHandle<scene::Board> window;
  gui::Entity<CloudScene> scene;
  std::optional<RoomClient> room;
};

std::string utc(std::chrono::system_clock::time_point at) {
  return base::rfc3339::format_utc(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// About 2 MB: noise does not compress.
void write_picture(const std::filesystem::path& path, unsigned seed) {
  QImage image(820, 820, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = random() | 0xff000000u;
  }
  image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace

std::vector<double> share_to_student_ms(int pictures) {
  testing_support::LocalService service(std::vector<std::string>{});
  auto teacher = *control::ControlClient::create(service.address());
  auto student = *control::ControlClient::create(service.address());
  if (!control::dev_login(teacher, "teacher") || !control::dev_login(student, "student")) return {};
  auto teacher_account = control::load_account_data(teacher, std::nullopt);
  auto student_account = control::load_account_data(student, std::nullopt);
  if (!teacher_account || !teacher_account->studio || !student_account) return {};
  const std::string tenant = *teacher_account->studio;
  const std::string studio = *control::tenant_path(tenant, "");
  auto course = teacher.request<Json>("POST", studio + "courses",
                                      Json{{"title", "共享"}, {"teacherIds", Json::array({teacher_account->account.user.id})}});
  if (!course) return {};
  const std::string course_id = (*course)["id"];
  if (!teacher.request<Json>("PUT", studio + "courses/" + course_id + "/enrollments",
                             Json{{"userId", student_account->account.user.id}, {"role", "student"},
                                  {"status", "active"}, {"expectedVersion", "0"}}))
    return {};
  const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
  auto lesson = teacher.request<Json>("POST", studio + "lessons",
                                      Json{{"courseId", course_id}, {"title", "课"}, {"startsAt", utc(starts)},
                                           {"endsAt", utc(starts + std::chrono::minutes(45))},
                                           {"timeZone", "Asia/Shanghai"}});
  if (!lesson) return {};

  gui::App app({.manual_clock = true});
  checks::LiveParts live = checks::loopback_parts();
  Side teach, learn;
  for (auto [side, client, opens] : {std::tuple{&teach, &teacher, true}, std::tuple{&learn, &student, false}}) {
    auto joined = RoomClient::join(live.open, *client,
                                   {tenant, (*lesson)["id"].get<std::string>(), opens,
                                    base::Uuid::new_v4().to_string(), false, false});
    if (!joined) return {};
    side->room.emplace(std::move(*joined));
    side->window = board_bench::open_board_window(app, side->board);
    side->scene = app.new_entity<CloudScene>([&](CloudScene::Cx& cx) { return CloudScene::make(side->board, course_id, cx); });
  }
  auto linked = live.link(*teach.room, *learn.room);
  if (!linked) return {};
  // One turn of the room view: pump, hand the states over, let 20 ms pass.
  const auto turn = [&] {
    checks::pump({*teach.room, *learn.room, linked->first.get(), linked->second.get()});
    for (Side* side : {&teach, &learn}) {
      const auto state = side->room->state();
      auto handle = state.joined ? side->room->handle() : std::unexpected(std::string());
      side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
        s.apply_room_state(state, handle ? std::optional(*handle) : std::nullopt, cx);
      });
    }
    app.advance_clock(std::chrono::milliseconds(20));
    app.run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      turn();
      if (done()) return true;
    }
    return false;
  };
  if (!until([&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; })) return {};

  const auto folder = std::filesystem::temp_directory_path() / ("pelu-share-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<double> out;
  for (int i = 0; i < pictures; ++i) {
    const auto path = folder / ("照片" + std::to_string(i) + ".png");
    write_picture(path, static_cast<unsigned>(i));
    const std::size_t before = app.read(learn.scene).images.size();
    const auto start = std::chrono::steady_clock::now();
    teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.send_local_file(path, std::nullopt, cx); });
    if (!until([&] { return app.read(learn.scene).images.size() > before; })) {
      std::fprintf(stderr, "picture %d never reached the student: %s\n", i,
                   app.read(teach.scene).pending_inserts.empty()
                       ? "" : app.read(teach.scene).pending_inserts[0].failure.value_or("").c_str());
      break;
    }
    app.run_until_parked();  // the student's board paints it
    out.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  for (Side* side : {&teach, &learn}) side->room->leave();
  for (Side* side : {&teach, &learn}) app.close_window(side->window);
  app.run_until_idle();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return out;
}

}  // namespace cloud_bench
