#pragma once
// Two boards in one class with the materials the teacher sends (each side its own courseware
// cache, as two machines have), and the live-room board script run on them step by step.
#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "desktop/cloud_scene_checks/board_script.hpp"
#include "shared_class.hpp"

namespace cloud_scene::testing {

class MaterialsClass : public SharedClass {
 protected:
  void SetUp() override {
    SharedClass::SetUp();
    // Each side its own courseware cache, as two machines have.
    own_cache(teach, teacher_cache);
    own_cache(learn, student_cache);
    ASSERT_TRUE(until(
        [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  }
  void own_cache(Side& side, const TempFolder& cache) {
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.courseware_cache = cache.path();
      s.load_board_material = content_loader(
          ContentSources{std::make_shared<CachedMaterialFiles>(cache.path()), cache.path(),
                         cx.read(s.board).embedded().courseware_hosts});
    });
  }
  std::filesystem::path picture_file(const std::string& name, QColor colour) {
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(colour);
    const auto path = files.path() / name;
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
  }
  // The asset version of the one shared material named so, once both sides list it.
  std::optional<Uuid> listed(const std::string& title) {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (o.title == title) return o.source_id;
    return std::nullopt;
  }
  std::size_t downloads(const std::string& asset_name) {
    auto library = mat::list_course_library(*teacher, tenant, app.read(teach.scene).course_id);
    for (const auto& a : library->assets)
      if (a.name == asset_name)
        return service.requests_to("/store/assets/" + a.id + "/original").size();
    return 0;
  }
  TempFolder files, teacher_cache, student_cache;
};

// A PNG's bytes as the service's seeding takes them.
inline std::string png_hex(QColor colour) {
  QImage image(160, 120, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toHex().toStdString();
}

inline std::string hex_of(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

// The live-room board script on both boards: each step to its role, then both boards at rest
// (a stored failure ends the wait with its sentence) and showing the same shared objects.
class BoardScript : public MaterialsClass {
 protected:
  // Called once both boards have come to rest after a step.
  virtual void settled_step(std::uint64_t /*step*/) {}
  // Nothing, or the sentence of a failed step.
  std::string run(Side& side, std::uint64_t step) {
    return side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      const auto done =
          check_support::caught([&] { cloud_scene_checks::courseware_fixture_step(s, step, cx); });
      return done ? std::string() : done.error().sentence;
    });
  }
  std::optional<std::string> settled_failure;
  bool settled(Side& side) {
    return side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      const auto answer = check_support::caught([&] { return s.is_settled(cx); });
      if (!answer) settled_failure = answer.error().sentence;
      return answer && *answer;
    });
  }
  std::uint64_t current_step = 0;
  // What the courseware steps leave in every courseware's shared page data: the teacher's next
  // step after 61, the student's pick after 63.
  bool courseware_data_shown() {
    if (current_step != 61 && current_step != 63) return true;
    for (Side* side : {&teach, &learn}) {
      const auto& all = app.read(side->scene).courseware.controls;
      if (all.empty()) return false;
      for (const auto& [id, control] : all) {
        const Json& data =
            base::json::member_or_null(base::json::member_or_null(control.record, "state"), "data");
        if (current_step == 61 && base::json::member_or_null(data, "step") != 1) return false;
        if (current_step == 63 && base::json::member_or_null(data, "picked") != Json::array({"脑"}))
          return false;
      }
    }
    return true;
  }
  // Both boards' videos alike (the same ids, playing alike, within half a second, none failed),
  // and after 13 to 15 the teacher's playing, past 6.8 s, then paused there.
  bool videos_alike() {
    const auto& mine = app.read(teach.board).embedded().videos;
    const auto& theirs = app.read(learn.board).embedded().videos;
    if (mine.size() != theirs.size()) return false;
    for (const auto& [id, player] : mine) {
      const auto other = theirs.find(id);
      if (other == theirs.end()) return false;
      const auto &a = player.state, &b = other->second.state;
      if (!a.error.empty() || !b.error.empty() || a.playing != b.playing ||
          std::abs(a.position - b.position) >= 0.5)
        return false;
      if (current_step == 13 && !a.playing) return false;
      if (current_step == 14 && (!a.playing || a.position < 6.8)) return false;
      if (current_step == 15 && (a.playing || a.position < 6.8)) return false;
    }
    return true;
  }
  // Both boards' web pages alike by their page status: the same count, each drawn and ready; the
  // teacher's operable after 16, done with its input test after 17 and, after 18, drawn again and
  // operable no longer; nothing done in the teacher's page shows in the student's, whose board
  // has placed its pages at least once.
  bool pages_alike() {
    const auto& mine = app.read(teach.board).embedded().page_hosts;
    const auto& theirs = app.read(learn.board).embedded().page_hosts;
    if (mine.size() != theirs.size() || app.read(learn.board).embedded().web_sync_passes == 0)
      return false;
    for (const auto& [id, host] : mine) {
      const native::WebStatus& s = host.status;
      if (s.frames < 1 || !s.ready) return false;
      if (current_step == 16 && !s.interactive) return false;
      if (current_step == 17 && s.title != kPageDone) return false;
      if (current_step == 18 && (s.frames < 2 || s.interactive)) return false;
    }
    for (const auto& [id, host] : theirs)
      if (host.status.frames < 1 || !host.status.ready || host.status.title == kPageDone)
        return false;
    return true;
  }
  static constexpr std::string_view kPageDone = "网页交互完成";
  // The teacher's applied scene revision when step 30's pause began; the wait after it asks
  // for a later one.
  std::optional<std::uint64_t> revision_baseline;
  // Both boards at rest and alike; false at once on a stored failure.
  bool converged() {
    for (Side* side : {&teach, &learn}) {
      app.update_window(side->window, [](gui::Window& w, gui::App& a) { w.draw(a); });
    }
    const std::uint64_t applied = app.read(teach.scene).replica.applied_revision;
    if (revision_baseline && applied <= *revision_baseline) return false;
    return settled(teach) && settled(learn) && !settled_failure &&
           applied == app.read(learn.scene).replica.applied_revision &&
           shown(teach) == shown(learn) && same_listing() && same_reading() &&
           courseware_data_shown() && videos_alike() && pages_alike();
  }
  // Both replicas list the same objects in the same order: id, live mark with its participant,
  // placement and z order (titles may differ).
  bool same_listing() {
    const auto a = app.read(teach.scene).replica.listed_objects();
    const auto b = app.read(learn.scene).replica.listed_objects();
    return std::ranges::equal(a, b, [](const ListedObject& x, const ListedObject& y) {
      return x.id == y.id && x.live == y.live && (!x.live || x.source_id == y.source_id) &&
             x.placement == y.placement;
    });
  }
  // The room checks' pause after step 30: the class runs on by itself for 20 s.
  void pause_after_30() {
    revision_baseline = app.read(teach.scene).replica.applied_revision;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      turn();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Each PDF's page and reading position, by object id.
  std::vector<std::tuple<Uuid, std::uint64_t, std::optional<scene::PdfView>>> reading(
      const Side& side) {
    std::vector<std::tuple<Uuid, std::uint64_t, std::optional<scene::PdfView>>> out;
    const scene::Board& b = app.read(side.board);
    for (const scene::SceneObject& object : b.model.doc.objects) {
      const auto* pdf = object.as<scene::PdfContent>();
      if (!pdf) continue;
      const auto view = b.model.doc.pdf_views.find(object.id);
      out.emplace_back(
          object.id, pdf->page,
          view == b.model.doc.pdf_views.end() ? std::nullopt : std::optional(view->second));
    }
    std::ranges::sort(out, {}, [](const auto& t) { return std::get<0>(t); });
    return out;
  }
  std::string state() {
    std::string out =
        "revisions " + std::to_string(app.read(teach.scene).replica.applied_revision) + "/" +
        std::to_string(app.read(learn.scene).replica.applied_revision) +
        (revision_baseline ? " after " + std::to_string(*revision_baseline) : std::string()) +
        ", teacher settled " + std::string(settled(teach) ? "yes" : "no") + ", student " +
        (settled(learn) ? "yes" : "no") + ", shown alike " +
        (shown(teach) == shown(learn) ? "yes" : "no");
    for (Side* side : {&teach, &learn}) {
      const CloudScene& c = app.read(side->scene);
      out += "; syncs " + std::to_string(c.reading.views.size()) + " lease " +
             (c.reading.lease ? "yes" : "no") + " failure '" + c.reading.failure + "' busy " +
             (c.reading.busy ? "yes" : "no") + " pdf pages " + std::to_string(c.pdf_pages.size());
    }
    out += "; teacher notice '" + app.read(teach.board).notice + "'";
    for (Side* side : {&teach, &learn})
      for (const auto& [id, player] : app.read(side->board).embedded().videos)
        out += "; video " + id.to_string().substr(0, 8) +
               (player.state.playing ? " playing" : " paused") + " at " +
               std::to_string(player.state.position) + " ready " +
               (player.state.ready ? "yes" : "no") + " error '" + player.state.error + "'";
    for (Side* side : {&teach, &learn})
      for (const auto& [id, host] : app.read(side->board).embedded().page_hosts)
        out += "; page " + id.to_string().substr(0, 8) + " frames " +
               std::to_string(host.status.frames) + " ready " + (host.status.ready ? "yes" : "no") +
               " operable " + (host.status.interactive ? "yes" : "no") + " title '" +
               host.status.title + "' error '" + host.status.error + "'";
    for (Side* side : {&teach, &learn})
      for (const auto& [id, control] : app.read(side->scene).courseware.controls)
        out += "; courseware " + id.to_string().substr(0, 8) + " record " + control.record.dump() +
               " status '" + control.status + "' connected " + (control.connected ? "yes" : "no");
    for (Side* side : {&teach, &learn})
      for (const auto& [id, page, view] : reading(*side))
        out += "; " + id.to_string().substr(0, 8) + " page " + std::to_string(page) +
               (view ? " view page " + std::to_string(view->page) + " zoom " +
                           std::to_string(view->zoom)
                     : " no view");
    return out;
  }
  bool same_reading() {
    const auto a = reading(teach), b = reading(learn);
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
      const auto &vx = std::get<2>(x), &vy = std::get<2>(y);
      return std::get<0>(x) == std::get<0>(y) && std::get<1>(x) == std::get<1>(y) &&
             vx.has_value() == vy.has_value() && (!vx || vx->same_position(*vy));
    });
  }
  // The student leaves and joins again as the room checks' rejoin does: a new room client on the
  // same device, a new board and shared board view in a new window, linked to the teacher anew.
  void rejoin_student() {
    learn.room->leave();
    learn.room.reset();
    auto joined = RoomClient::join(live.open, *student,
                                   {tenant, lesson_id, false, learn.device, false, false});
    ASSERT_TRUE(joined) << joined.error();
    learn.room.emplace(std::move(*joined));
    auto linked = live.link(*teach.room, *learn.room);
    ASSERT_TRUE(linked) << linked.error();
    ends = std::move(*linked);
    teach.end = ends.first.get();
    learn.end = ends.second.get();
    app.close_window(learn.window);
    gui::WindowOptions o;
    o.size = {900, 700};
    o.bounds = gui::Bounds{{920.0f, 0}, {900, 700}};
    open_board(learn, o);
    const std::string course = app.read(teach.scene).course_id;
    learn.scene = app.new_entity<CloudScene>(
        [&](CloudScene::Cx& cx) { return CloudScene::make(learn.board, course, cx); });
    own_cache(learn, student_cache);
    app.run_until_idle();
    // The new board restores the saved placements and draws them before the script goes on.
    ASSERT_TRUE(until([&] {
      return settled_failure.has_value() || (!shown(learn).empty() && converged());
    })) << "the rejoined board never settled: "
        << state();
    ASSERT_FALSE(settled_failure.has_value()) << "rejoin: " << *settled_failure;
  }
  // The room checks' order: some steps go to the student first; with PDFs, 7 follows 3; the
  // student rejoins before step 4.
  void script(const std::vector<std::uint64_t>& steps, bool pdf_list = false) {
    static const std::set<std::uint64_t> student_first{19, 21, 24, 26, 28, 63};
    for (const std::uint64_t step : steps) {
      current_step = step;
      if (step == 4) {
        rejoin_student();
        if (HasFatalFailure()) return;
      }
      if (step == 27 || step == 62) {
        ASSERT_TRUE(grant_student(true, [&] { return app.read(learn.scene).can_edit_materials; }))
            << "the grant never reached the student";
        continue;
      }
      if (student_first.contains(step)) {
        ASSERT_EQ(run(learn, step), "") << "student step " << step;
      }
      ASSERT_EQ(run(teach, step), "") << "step " << step;
      if (pdf_list && step == 3) {
        ASSERT_EQ(run(teach, 7), "") << "step 7";
      }
      if (step == 30) pause_after_30();
      ASSERT_TRUE(until([&] { return settled_failure.has_value() || converged(); }))
          << "step " << step << " never settled: " << state();
      revision_baseline.reset();
      ASSERT_FALSE(settled_failure.has_value()) << "step " << step << ": " << *settled_failure;
      settled_step(step);
      if (HasFatalFailure()) return;
    }
  }
  // A published lesson preparation of the one asset added so; the script pins the first listed.
  void prepare(const Json& asset) {
    const std::string course = app.read(teach.scene).course_id;
    Json added = asset;
    added["courseId"] = course;
    service.assets(Json{{"add", Json::array({added})}});
    auto lesson = mat::create_preparation(*teacher, tenant, course, "板书脚本");
    ASSERT_TRUE(lesson.has_value());
    auto library = mat::list_course_library(*teacher, tenant, course);
    ASSERT_TRUE(library.has_value());
    for (const auto& a : library->assets)
      if (a.name == asset["name"]) lesson->items.push_back(*mat::get_manifest(*teacher, tenant, a));
    ASSERT_EQ(lesson->items.size(), 1u);
    ASSERT_TRUE(mat::save_preparation(*teacher, tenant, *lesson));
    teach.scene.update(app,
                       [](CloudScene& s, CloudScene::Cx& cx) { s.load_lesson_preparation(cx); });
    ASSERT_TRUE(until([&] {
      return !app.read(teach.scene).lesson.preparations.empty() &&
             !app.read(teach.scene).lesson.preparation_busy;
    })) << app.read(teach.scene).lesson.preparation_error;
    // The script's own preparation first, before the course's seeded ones.
    teach.scene.update(app, [](CloudScene& s, CloudScene::Cx&) {
      std::ranges::stable_partition(s.lesson.preparations,
                                    [](const auto& p) { return p.title == "板书脚本"; });
    });
  }
};

}  // namespace cloud_scene::testing
