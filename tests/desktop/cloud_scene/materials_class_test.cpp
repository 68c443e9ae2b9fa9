// Materials sent into a running class by the teacher, end to end over the local classroom
// service and the loopback pair: the placeholder's job uploads and shares, both boards insert and
// load the material, the teacher's from its own file or its seeded courseware cache and the
// student's from the service.
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>
#include <set>
#include <tuple>

#include "board_script.hpp"
#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "desktop/cloud_scene/playback.hpp"
#include "desktop/cloud_scene/share_jobs.hpp"
#include "desktop/media/fixture_video.hpp"
#include "desktop/native/web/page.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_scene::testing {
namespace {

TEST_F(MaterialsClass, APictureSentByTheTeacherReachesBothBoardsAndTheTeachersFromItsFile) {
  const auto path = picture_file("字卡.png", QColor(30, 160, 90));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(path, scene::Vec2{100, 120}, cx);
  });
  ASSERT_TRUE(until([&] {
    const auto version = listed("字卡.png");
    return version && app.read(teach.scene).images.contains(*version) &&
           app.read(learn.scene).images.contains(*version);
  })) << (app.read(teach.scene).pending_inserts.empty()
              ? failure()
              : app.read(teach.scene).pending_inserts[0].failure.value_or(""));
  const Uuid version = *listed("字卡.png");
  EXPECT_TRUE(app.read(teach.scene).pending_inserts.empty());
  EXPECT_EQ(app.read(teach.scene).local_files.at(version), path.string());
  EXPECT_EQ(downloads("字卡.png"), 1u);  // the student's; the teacher read its own file
  const auto& seen = app.read(learn.scene).images.at(version).preview;
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->image().pixelColor(seen->width() / 2, seen->height() / 2), QColor(30, 160, 90));

  // The teacher's file changed since: its board quietly reads the service's copy instead.
  picture_file("字卡.png", QColor(200, 20, 20));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.images.erase(version);
    s.retry_material_loads(cx);
  });
  ASSERT_TRUE(until([&] { return app.read(teach.scene).images.contains(version); }));
  EXPECT_EQ(downloads("字卡.png"), 2u);
  const auto& again = app.read(teach.scene).images.at(version).preview;
  EXPECT_EQ(again->image().pixelColor(again->width() / 2, again->height() / 2),
            QColor(30, 160, 90));
  EXPECT_TRUE(app.read(teach.scene).load_failures.empty());
}

TEST_F(MaterialsClass, APdfSentByTheTeacherLoadsOnBothBoardsTheTeachersFromItsFile) {
  const auto pdf = files.path() / "课本.pdf";
  const auto pages = test_pdf::make(3, 600, 760);
  std::ofstream(pdf, std::ios::binary)
      .write(reinterpret_cast<const char*>(pages.data()),
             static_cast<std::streamsize>(pages.size()));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(pdf, scene::Vec2{60, 60}, cx);
  });
  const auto loaded = [&](const Side& side) {
    const auto book = listed("课本.pdf");
    return book && app.read(side.scene).pdf_pages.contains(*book);
  };
  ASSERT_TRUE(until([&] { return loaded(teach) && loaded(learn); }))
      << (app.read(teach.scene).pending_inserts.empty()
              ? failure()
              : app.read(teach.scene).pending_inserts[0].failure.value_or(""));
  const Uuid book = *listed("课本.pdf");
  // Both boards hold the manifest's three page ids, in order, and the document's three pages.
  EXPECT_EQ(app.read(teach.scene).pdf_pages.at(book).size(), 3u);
  EXPECT_EQ(app.read(teach.scene).pdf_pages.at(book), app.read(learn.scene).pdf_pages.at(book));
  EXPECT_EQ(downloads("课本.pdf"), 1u);  // the student's; the teacher read its own file
  EXPECT_TRUE(app.read(learn.scene).load_failures.empty());
  EXPECT_TRUE(app.read(teach.scene).load_failures.empty());
}

TEST_F(MaterialsClass,
       AVideoSentByTheTeacherLoadsOnBothBoardsAndTheStudentsPlayerFollowsTheTeachersPlay) {
  const auto video = files.path() / "短片.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(video, 320, 180, 2));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(video, scene::Vec2{60, 60}, cx);
  });
  const auto loaded = [&](const Side& side) {
    const auto clip = listed("短片.mp4");
    return clip && app.read(side.scene).videos.contains(*clip);
  };
  ASSERT_TRUE(until([&] { return loaded(teach) && loaded(learn); }))
      << (app.read(teach.scene).pending_inserts.empty()
              ? failure()
              : app.read(teach.scene).pending_inserts[0].failure.value_or(""));
  const Uuid clip = *listed("短片.mp4");
  // Each board plays a private copy of the shared video's bytes.
  for (const Side* side : {&teach, &learn}) {
    const auto& file = app.read(side->scene).videos.at(clip);
    ASSERT_TRUE(file);
    EXPECT_NE(*file, video.string());
    EXPECT_EQ(std::filesystem::file_size(*file), std::filesystem::file_size(video));
  }
  EXPECT_EQ(downloads("短片.mp4"), 1u);  // the student's; the teacher read its own file
  // The shared playback carries the length the service read from the file: 2 s.
  const auto& objects = app.read(learn.scene).listed_objects;
  const auto object =
      std::ranges::find(objects, clip, &control::scene_replica::ListedObject::source_id);
  ASSERT_NE(object, objects.end());
  const auto& material = app.read(learn.scene).replica.objects.at(object->id);
  ASSERT_TRUE(material.playback);
  EXPECT_NEAR(static_cast<double>(material.playback->duration_ms), 2000, 100);
  EXPECT_FALSE(material.playback->playing);

  // The teacher plays it: the student's player plays within the follow threshold of the shared
  // playback, as both players read it.
  const Uuid id = object->id;
  teach.scene.update(
      app, [&](CloudScene& s, CloudScene::Cx& cx) { s.record_local_playback(id, 0, true, cx); });
  const auto player = [&](const Side& side) -> const scene::VideoPlayer* {
    const auto& videos = app.read(side.board).embedded().videos;
    const auto found = videos.find(id);
    return found != videos.end() && found->second.player ? &found->second : nullptr;
  };
  const auto following = [&] {
    const auto* p = player(learn);
    const CloudScene& s = app.read(learn.scene);
    if (!p || !p->state.playing || !s.server_now()) return false;
    const auto targets =
        playback_targets(s.replica, PlaybackInputs{*s.server_now(), s.time->steady_ms(), {}, true});
    return !targets.empty() && targets[0].play &&
           std::abs(p->state.position - targets[0].position_s) <= 0.35;
  };
  EXPECT_TRUE(until(following));
  ASSERT_TRUE(player(teach));
  EXPECT_TRUE(player(teach)->state.playing);
}

TEST_F(MaterialsClass, ACoursewareFolderOpensFromTheTeachersCacheAndTheStudentDownloadsIt) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  TempFolder folder;
  std::ofstream(folder.path() / "index.html")
      << "<html><body style='background:#1e90ff'></body></html>";
  const std::string name = folder.path().filename().string();
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(folder.path(), std::nullopt, cx);
  });
  ASSERT_TRUE(until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (app.read(teach.scene).web_pages.contains(o.source_id) &&
          app.read(learn.scene).web_pages.contains(o.source_id))
        return true;
    return false;
  })) << (app.read(teach.scene).pending_inserts.empty()
              ? failure()
              : app.read(teach.scene).pending_inserts[0].failure.value_or(""));
  // The call pictures of the present participants are listed beside it.
  const auto folder_object = std::ranges::find_if(app.read(learn.scene).listed_objects,
                                                  [](const auto& o) { return !o.live; });
  ASSERT_NE(folder_object, app.read(learn.scene).listed_objects.end());
  const Uuid version = folder_object->source_id;
  EXPECT_TRUE(app.read(teach.scene).local_files.empty());  // a folder is never read back from disk
  for (const CloudScene* s : {&app.read(teach.scene), &app.read(learn.scene)}) {
    const auto& page = s->web_pages.at(version);
    EXPECT_EQ(page.address, "index.html");
    const auto* package = std::get_if<scene::CoursewarePackage>(&page.entry);
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->folder.starts_with(
        (s == &app.read(teach.scene) ? teacher_cache : student_cache).path().string()));
  }
  auto library = mat::list_course_library(*teacher, tenant, app.read(teach.scene).course_id);
  std::size_t fetched = 0;
  for (const auto& a : library->assets)
    if (a.kind == "web_package")
      fetched += service.requests_to("/store/assets/" + a.id + "/original").size();
  EXPECT_EQ(fetched, 1u);  // the student's alone
}

// A counter courseware: each time it becomes the controller it counts three steps on from the
// count it shows, committing each; a restore shows the shared count and paints the page.
constexpr const char* kCounterPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head>
<body style="background:#808080"><script>
  window.state = {n: 0};
  const paint = () => { document.body.style.background = ['#808080', '#ff0000', '#00ff00', '#0000ff'][window.state.n % 4]; };
  let leading = false;
  pelu.onrole = r => {
    if (r !== 'controller') { leading = false; return; }
    if (leading) return;
    leading = true;
    const goal = window.state.n + 3;
    const t = setInterval(() => {
      if (window.state.n >= goal) { clearInterval(t); return; }
      window.state = {n: window.state.n + 1};
      paint();
      pelu.commit(window.state);
    }, 100);
  };
  pelu.connect({state: () => window.state, restore: d => { window.state = d; paint(); }});
</script></body></html>)HTML";

TEST_F(MaterialsClass, TheControllersCoursewareCommitsReachTheOtherPageAndAGrantSwapsTheRoles) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kCounterPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(folder.path(), scene::Vec2{40, 40}, cx);
  });
  std::optional<Uuid> object;
  ASSERT_TRUE(until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && app.read(teach.scene).web_pages.contains(o.source_id) &&
          app.read(learn.scene).web_pages.contains(o.source_id))
        object = o.id;
    return object.has_value();
  }));
  const std::string last = courseware::page_state_hash("index.html", Json{{"n", 3}});
  const auto record_hash = [&](const Side& side) {
    const auto& all = app.read(side.scene).courseware.controls;
    const auto found = all.find(*object);
    return found == all.end() ? std::string()
                              : courseware::text_member(found->second.record, "hash");
  };
  const auto shown_hash = [&](const Side& side) {
    const auto& all = app.read(side.scene).courseware.controls;
    const auto found = all.find(*object);
    return found == all.end() ? std::optional<std::string>() : found->second.applied_hash;
  };
  ASSERT_TRUE(drawn_until([&] {
    return record_hash(teach) == last && record_hash(learn) == last && shown_hash(learn) == last;
  })) << "teacher record "
      << record_hash(teach) << ", student record " << record_hash(learn) << ", student shows "
      << shown_hash(learn).value_or("-") << ", status '"
      << (app.read(learn.scene).courseware.controls.contains(*object)
              ? app.read(learn.scene).courseware.controls.at(*object).status
              : "")
      << "'";
  {
    const CoursewareControl& student = app.read(learn.scene).courseware.controls.at(*object);
    EXPECT_EQ(student.role_sent, courseware::kFollower);
    EXPECT_EQ(app.read(teach.scene).courseware.controls.at(*object).role_sent,
              courseware::kController);
    EXPECT_EQ(student.status, "");
    EXPECT_FALSE(app.read(learn.board).embedded().interaction_grants.at(*object));
  }

  // The teacher grants the student board writing and material editing: the student's page leads
  // and counts on, and the teacher's page follows.
  const Json own = app.read(learn.scene).courseware.own_participant;
  Json rights{{"participantId", own}, {"audio", true}, {"video", true},
              {"screen", false},      {"board", true}, {"materials", true}};
  auto handle = teach.room->handle();
  ASSERT_TRUE(handle);
  std::expected<Json, std::string> granted = std::unexpected(std::string("no answer"));
  std::thread grant([&] {
    granted = control::scene::submit(*handle, "control/participant.permissions", rights);
  });
  const std::string sixth = courseware::page_state_hash("index.html", Json{{"n", 6}});
  const bool swapped =
      drawn_until([&] { return record_hash(teach) == sixth && shown_hash(teach) == sixth; });
  grant.join();
  ASSERT_TRUE(granted) << granted.error();
  ASSERT_TRUE(swapped) << "teacher record " << record_hash(teach) << ", teacher shows "
                       << shown_hash(teach).value_or("-");
  EXPECT_EQ(app.read(learn.scene).courseware.controls.at(*object).role_sent,
            courseware::kController);
  EXPECT_EQ(app.read(teach.scene).courseware.controls.at(*object).role_sent, courseware::kFollower);
  EXPECT_TRUE(app.read(learn.board).embedded().interaction_grants.at(*object));
  const auto lines = courseware_status(app.read(teach.scene), app, *object);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->first, "学生已授权操作");
}

// A courseware whose turns are its commits: a turn counts one on; the turn 9 records a literacy
// mark instead, the turn 7 goes to the package's other page.
constexpr const char* kTurnPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head>
<body><script>
  window.state = {n: 0};
  pelu.connect({state: () => window.state, restore: d => { window.state = d; },
                turn: dir => {
                  if (dir === 7) { location.href = 'b.html'; return; }
                  if (dir === 9) {
                    const t0 = Date.now() - 5000;
                    pelu.record({hanzi: '山', t0, at: t0 + 2000, seq: 1, correct: true, ms: 900, attempt: 1});
                    return;
                  }
                  window.state = {n: window.state.n + 1};
                  pelu.commit(window.state);
                },
                pages: 100});
</script></body></html>)HTML";

TEST_F(MaterialsClass, ACommitCutByTheTeachersRejoinLandsAndAMarkReachesTheService) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kTurnPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.marks.file = files.path() / "literacy-marks.json";
    s.send_local_file(folder.path(), scene::Vec2{40, 40}, cx);
  });
  std::optional<Uuid> object;
  const auto shown = [&](const Side& side) {
    const auto& all = app.read(side.scene).courseware.controls;
    const auto found = object ? all.find(*object) : all.end();
    return found == all.end() ? std::optional<std::string>() : found->second.applied_hash;
  };
  const auto count = [](int n) {
    return courseware::page_state_hash("index.html", Json{{"n", n}});
  };
  ASSERT_TRUE(drawn_until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && app.read(teach.scene).web_pages.contains(o.source_id)) object = o.id;
    return shown(learn) == count(0);
  }));
  const auto turn_page = [&](std::int64_t dir) {
    teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.media().turn_courseware_page(*object, dir);
    });
  };
  turn_page(1);
  ASSERT_TRUE(drawn_until([&] { return shown(learn) == count(1); }));

  // A commit while the teacher's connection is cut goes out on the new one.
  const std::string before = teach.room->handle()->connectionId;
  ASSERT_TRUE(cut_while(
      teach, [&] { turn_page(1); },
      [&] {
        draw_windows();
        return teach.room->handle() && teach.room->handle()->connectionId != before &&
               shown(learn) == count(2);
      }))
      << "student shows " << shown(learn).value_or("-") << ", teacher status '"
      << app.read(teach.scene).courseware.controls.at(*object).status << "'";
  EXPECT_EQ(app.read(teach.scene).courseware.controls.at(*object).status, "");

  // The controller's page records a mark for the one student; it is uploaded.
  turn_page(9);
  ASSERT_TRUE(drawn_until([&] { return app.read(teach.scene).marks.uploaded == 1; }))
      << "notice '" << app.read(teach.scene).marks.notice << "' "
      << app.read(teach.scene).courseware.participants.dump();
  EXPECT_TRUE(app.read(teach.scene).marks.literacy_active);
  EXPECT_EQ(app.read(teach.scene).marks.pending, 0u);
  std::size_t posted = 0;
  for (const Json& r : service.requests())
    if (r["path"].is_string() && r["path"].get<std::string>().ends_with("/marks")) ++posted;
  EXPECT_EQ(posted, 1u);
  const auto lines = courseware_status(app.read(teach.scene), app, *object);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->first, "识字记录已存 1 条");
}

// The control record of a courseware object on one side, once it has one.
const CoursewareControl* control_of(const gui::App& app, const Side& side,
                                    const std::optional<Uuid>& object) {
  const auto& all = app.read(side.scene).courseware.controls;
  const auto found = object ? all.find(*object) : all.end();
  return found == all.end() ? nullptr : &found->second;
}

// A PDF of `pages` made in `folder`, sent by the teacher from its file.
void send_pdf(gui::App& app, Side& teach, const std::filesystem::path& folder,
              const std::string& name, int pages) {
  const auto pdf = folder / name;
  const auto bytes = test_pdf::make(pages, 600, 760);
  std::ofstream(pdf, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(pdf, scene::Vec2{60, 60}, cx);
  });
}

// A value of the script run in the page of an object on one side's board.
std::optional<QVariant> page_value(const gui::App& app, const Side& side, const Uuid& object,
                                   const char* script) {
  const auto& hosts = app.read(side.board).embedded().page_hosts;
  const auto host = hosts.find(object);
  if (host == hosts.end() || !host->second.handle()) return std::nullopt;
  std::optional<QVariant> result;
  static_cast<native::web::Page*>(host->second.handle())
      ->view()
      ->page()
      ->runJavaScript(QString::fromUtf8(script), [&](const QVariant& v) { result = v; });
  if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000)) return std::nullopt;
  return result;
}

// A courseware that ignores its role: the student's page counts on by itself and commits. Nothing
// of it leaves the page, the class keeps the teacher's count, and the teacher's next commit puts
// the student's page back in step.
TEST_F(MaterialsClass, AStudentsPageThatCommitsOnItsOwnMovesNothingAndFollowsTheNextCommit) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kTurnPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(folder.path(), scene::Vec2{40, 40}, cx);
  });
  std::optional<Uuid> object;
  const auto control = [&](const Side& side) { return control_of(app, side, object); };
  const auto count = [](int n) {
    return courseware::page_state_hash("index.html", Json{{"n", n}});
  };
  const auto record_hash = [&](const Side& side) {
    return courseware::text_member(control(side)->record, "hash");
  };
  const auto page_count = [&](const Side& side) {
    const auto v = page_value(app, side, *object, "window.state.n");
    return v ? v->toInt() : -1;
  };
  ASSERT_TRUE(drawn_until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && app.read(teach.scene).web_pages.contains(o.source_id)) object = o.id;
    return control(learn) && control(learn)->applied_hash == count(0);
  }));
  teach.board.update(
      app, [&](scene::Board& b, scene::Board::Cx&) { b.media().turn_courseware_page(*object, 1); });
  ASSERT_TRUE(drawn_until([&] {
    return control(learn)->applied_hash == count(1) && record_hash(teach) == count(1) &&
           page_count(learn) == 1;
  }));

  ASSERT_TRUE(
      page_value(app, learn, *object, "window.state = {n: 50}; pelu.commit(window.state); 1"));
  ASSERT_EQ(page_count(learn), 50);
  for (int i = 0; i < 10; ++i) {
    draw_windows();
    turn();
  }
  for (const Side* side : {&teach, &learn}) EXPECT_EQ(record_hash(*side), count(1));
  EXPECT_EQ(page_count(teach), 1);
  EXPECT_FALSE(control(learn)->pending.has_value());
  EXPECT_FALSE(control(learn)->saved_hash.has_value());
  EXPECT_EQ(control(learn)->status, "");

  teach.board.update(
      app, [&](scene::Board& b, scene::Board::Cx&) { b.media().turn_courseware_page(*object, 1); });
  EXPECT_TRUE(drawn_until([&] {
    return control(learn)->applied_hash == count(2) && page_count(learn) == 2;
  })) << "student's page "
      << page_count(learn);
}

TEST_F(MaterialsClass, WhenTheTeachersPageGoesToAnotherEntryTheStudentsPageIsSentThere) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kTurnPage;
  std::ofstream(folder.path() / "b.html") << kTurnPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(folder.path(), scene::Vec2{40, 40}, cx);
  });
  std::optional<Uuid> object;
  const auto control = [&](const Side& side) { return control_of(app, side, object); };
  const std::string first = courseware::page_state_hash("index.html", Json{{"n", 0}});
  ASSERT_TRUE(drawn_until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && app.read(teach.scene).web_pages.contains(o.source_id)) object = o.id;
    return control(learn) && control(learn)->applied_hash == first;
  }));
  teach.board.update(
      app, [&](scene::Board& b, scene::Board::Cx&) { b.media().turn_courseware_page(*object, 7); });
  const std::string other = courseware::page_state_hash("b.html", Json{{"n", 0}});
  ASSERT_TRUE(drawn_until([&] {
    return control(learn)->applied_hash == other && control(learn)->page_path == "b.html";
  })) << "student on "
      << control(learn)->page_path.value_or("-") << ", record " << control(learn)->record.dump();
  EXPECT_EQ(control(teach)->page_path, "b.html");
  EXPECT_EQ(control(learn)->status, "");
}

TEST_F(MaterialsClass, TheTeachersPdfTurnsAndScrollsReachTheStudentAndLeadAgainAfterARejoin) {
  send_pdf(app, teach, files.path(), "读本.pdf", 6);
  std::optional<Uuid> book;
  const auto view = [&](const Side& side) {
    const auto& views = app.read(side.board).model.doc.pdf_views;
    const auto found = book ? views.find(*book) : views.end();
    return found == views.end() ? std::optional<scene::PdfView>() : std::optional(found->second);
  };
  const auto following = [&] {
    const auto a = view(teach), b = view(learn);
    return a && b && a->page == b->page && a->same_position(*b);
  };
  ASSERT_TRUE(until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (o.title == "读本.pdf" && app.read(teach.scene).pdf_pages.contains(o.source_id) &&
          app.read(learn.scene).pdf_pages.contains(o.source_id))
        book = o.id;
    return book.has_value() && app.read(teach.board).pdf_page_info(*book);
  }));
  const auto move = [&](auto&& change) {
    teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) { change(b, cx); });
  };
  move([&](scene::Board& b, scene::Board::Cx& cx) { b.reading().turn_pdf_page(b, *book, 2, cx); });
  ASSERT_TRUE(until([&] { return following() && view(learn)->page == 2; }))
      << app.read(teach.scene).reading_debug_text();
  move([&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().scroll_pdf(b, *book, 0, -120.0f, std::nullopt, cx);
  });
  ASSERT_TRUE(until([&] { return following(); })) << app.read(teach.scene).reading_debug_text();

  // The teacher's connection is cut; on the new one the teacher claims the lease and leads.
  const std::string before = teach.room->handle()->connectionId;
  ASSERT_TRUE(cut_while(
      teach, [] {},
      [&] {
        const auto& identity = app.read(teach.scene).reading.lease;
        return teach.room->handle() && teach.room->handle()->connectionId != before && identity &&
               identity->connection_id.to_string() == teach.room->handle()->connectionId;
      }));
  // The turn waits for the board the new connection's state gave back, with its reading at rest.
  ASSERT_TRUE(until([&] {
    const CloudScene& s = app.read(teach.scene);
    return app.read(teach.board).editable() && !s.reading.busy && s.reading.pending.empty() &&
           view(teach) && view(teach)->page == 2;
  }));
  move([&](scene::Board& b, scene::Board::Cx& cx) { b.reading().turn_pdf_page(b, *book, 1, cx); });
  ASSERT_TRUE(until([&] { return following() && view(learn)->page == 3; }))
      << app.read(teach.scene).reading_debug_text();
  EXPECT_EQ(app.read(teach.scene).reading.failure, "");
  // A turn made while the teacher's claim is still on its way lands: the claim's answer takes the
  // board's page as it is then, not as it was when the claim went out.
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    const auto& sync = s.reading.views.at(*book);
    s.publish_reading_state(
        *book, reading::Claim{sync.state.control_epoch, s.reading.lease->participant_id}, cx);
  });
  ASSERT_TRUE(app.read(teach.scene).reading.busy);
  move([&](scene::Board& b, scene::Board::Cx& cx) { b.reading().turn_pdf_page(b, *book, -1, cx); });
  ASSERT_TRUE(until([&] {
    const CloudScene& s = app.read(teach.scene);
    return !s.reading.busy && s.reading.pending.empty() && following();
  })) << app.read(teach.scene).reading_debug_text();
  EXPECT_EQ(view(teach)->page, 2u);
  EXPECT_EQ(view(learn)->page, 2u);
  EXPECT_EQ(app.read(teach.scene).reading.failure, "");
  // The student's own turn leads nowhere: the teacher's page stays.
  learn.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().turn_pdf_page(b, *book, 1, cx);
  });
  for (int i = 0; i < 30; ++i) turn();
  EXPECT_EQ(view(teach)->page, 2u);
}

// What the self-checks read on both boards once the student follows the teacher's page: the
// teacher holds the lease, both hold the same committed State, and each board shows it.
TEST_F(MaterialsClass, TheReadingProbesOfBothSidesAgreeOnTheTeachersLeadAndPage) {
  send_pdf(app, teach, files.path(), "练习册.pdf", 4);
  std::optional<Uuid> book;
  ASSERT_TRUE(until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (o.title == "练习册.pdf" && app.read(teach.scene).pdf_pages.contains(o.source_id) &&
          app.read(learn.scene).pdf_pages.contains(o.source_id))
        book = o.id;
    return book.has_value() && app.read(teach.board).pdf_page_info(*book);
  }));
  const auto probe = [&](Side& side) {
    return side.scene.update(app,
                             [](CloudScene& s, CloudScene::Cx& cx) { return s.reading_probe(cx); });
  };
  const auto views = [&](Side& side) {
    return side.scene.update(
        app, [](CloudScene& s, CloudScene::Cx& cx) { return s.board_reading_views(cx); });
  };
  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().turn_pdf_page(b, *book, 2, cx);
  });
  ASSERT_TRUE(until([&] {
    const CloudScene& s = app.read(teach.scene);
    const auto shown = views(learn);
    return !s.reading.busy && s.reading.pending.empty() && !shown.empty() && shown[0].page == 2 &&
           probe(learn).sequence == probe(teach).sequence;
  })) << app.read(teach.scene).reading_debug_text();

  const ReadingProbe teacher = probe(teach), student = probe(learn);
  EXPECT_TRUE(teacher.lease_held);
  EXPECT_FALSE(student.lease_held);
  EXPECT_GE(teacher.control_epoch, 1u);
  EXPECT_GE(teacher.sequence, 1u);
  EXPECT_EQ(student.control_epoch, teacher.control_epoch);
  for (const ReadingProbe& p : {teacher, student}) {
    EXPECT_TRUE(p.board_shows_state);
    EXPECT_FALSE(p.board_shows_remote);
  }
  const auto shown = views(teach);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].object, *book);
  EXPECT_EQ(shown[0].page, 2u);
  EXPECT_EQ(views(learn), shown);
  const std::string lead = "views=[(" + std::to_string(teacher.control_epoch) + ", Some(" +
                           app.read(teach.scene).reading.lease->participant_id.to_string() + "))]";
  EXPECT_EQ(app.read(teach.scene).reading_debug_text(),
            "teacher=true busy=false error= identity=true clock=true " + lead);
  EXPECT_EQ(app.read(learn.scene).reading_debug_text(),
            "teacher=false busy=false error= identity=true clock=true " + lead);
}

// The rooms and both views on the class clock that each turn moves 150 ms; the views take it once
// they have joined, and their next receipt of the class's time is read on it.
class MaterialsClassOnTurnClock : public MaterialsClass {
 protected:
  MaterialsClassOnTurnClock() { rooms_on_turn_clock(); }
  void SetUp() override {
    MaterialsClass::SetUp();
    for (Side* side : {&teach, &learn})
      side->scene.update(app, [&](CloudScene& s, CloudScene::Cx&) { s.time = room_clock; });
  }
};

// A minute of the class clock is two leases' worth: the teacher's client renews before each runs
// out, so it leads throughout under one control epoch and the student still follows at the end.
TEST_F(MaterialsClassOnTurnClock, TheTeachersLeaseIsRenewedAcrossAMinuteOfTheClassClock) {
  send_pdf(app, teach, files.path(), "长读本.pdf", 3);
  std::optional<Uuid> book;
  const auto probe = [&](Side& side) {
    return side.scene.update(app,
                             [](CloudScene& s, CloudScene::Cx& cx) { return s.reading_probe(cx); });
  };
  ASSERT_TRUE(until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (o.title == "长读本.pdf" && app.read(learn.scene).pdf_pages.contains(o.source_id))
        book = o.id;
    return book && probe(teach).lease_held && app.read(learn.scene).reading.views.contains(*book);
  })) << app.read(teach.scene).reading_debug_text();
  const std::uint64_t epoch = probe(teach).control_epoch;
  const auto expiry = [&] {
    const auto& c = app.read(teach.scene).reading.views.at(*book).state.controller;
    return c ? model::pdf_view::expiry_ms(c->expires_at).value_or(0) : 0;
  };
  const std::int64_t first_expiry = expiry();
  const std::int64_t start = room_clock->unix_ms();
  int lost = 0;
  while (room_clock->unix_ms() - start < 60'000) {
    turn();
    const ReadingProbe p = probe(teach);
    if (!p.lease_held) ++lost;
    ASSERT_EQ(p.control_epoch, epoch)
        << "claimed again after " << room_clock->unix_ms() - start << " ms";
  }
  EXPECT_EQ(lost, 0);
  EXPECT_GE(expiry(), first_expiry + 45'000);
  EXPECT_EQ(app.read(teach.scene).reading.failure, "");

  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().turn_pdf_page(b, *book, 1, cx);
  });
  ASSERT_TRUE(until([&] {
    const auto views = learn.scene.update(
        app, [](CloudScene& s, CloudScene::Cx& cx) { return s.board_reading_views(cx); });
    return !views.empty() && views[0].page == 1;
  })) << app.read(teach.scene).reading_debug_text();
  EXPECT_EQ(probe(learn).control_epoch, epoch);
}

// A courseware that commits, each time it is told its role, that role and the clock offset its
// `pelu.now()` reads, in whole seconds (two reads of the page's clock may be a millisecond apart).
constexpr const char* kClockPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head>
<body><script>
  pelu.onrole = r => pelu.commit({role: r, offset: Math.round((pelu.now() - Date.now()) / 1000) * 1000});
  pelu.connect({state: () => ({role: ''}), restore: d => {}});
</script></body></html>)HTML";

// The teacher's board with a real courseware page, handed room states as the room view hands
// them: the class's first state before any clock receipt, a later one with it.
TEST(CoursewareClock,
     APageConnectedBeforeTheClockReceiptReadsTheLocalTimeThenTheServicesAfterAReload) {
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kClockPage;
  SceneFixture f;
  f.script->results.push_back(MaterialLoadResult{
      std::nullopt, loaded::WebPage{scene::SharedWebSource{
                        "index.html", scene::CoursewarePackage{folder.path().string(), false}}}});
  auto fake = std::make_shared<testing_support::FakeRealtime>();
  const Json own{{"id", id_text(1)}, {"version", "3"}, {"role", "teacher"}};
  const Json people =
      Json::array({Json{{"id", id_text(1)}, {"role", "teacher"}, {"status", "present"}}});
  const auto state = [&](int revision, Json extra) {
    const Json courseware =
        material(1, placement(10, 10, 400, 300), "1",
                 Json{{"manifest", {{"kind", "web_package"}}}, {"courseware", Json::object()}});
    f.apply(handle(id_text(900), fake), true, own,
            snapshot(std::to_string(revision), Json::array({courseware}), std::move(extra)),
            people);
  };
  const auto page_shows = [&](const Json& data) {
    return QTest::qWaitFor(
        [&] {
          f.with([](scene::Board& b, scene::Board::Cx& cx) { b.media().poll(b, cx); });
          f.settle();
          const auto& all = f.s().courseware.controls;
          const auto found = all.find(id(1));
          return found != all.end() &&
                 found->second.applied_hash == courseware::page_state_hash("index.html", data);
        },
        30000);
  };
  state(1, Json::object());
  ASSERT_TRUE(page_shows(Json{{"role", "controller"}, {"offset", 0}}))
      << f.s().courseware_sync_summary();

  // The service's clock runs 90 s ahead of this machine's.
  const std::int64_t wall = f.clock.unix_ms();
  state(2, Json{{"_receiptTimeMs", wall},
                {"_serverAtReceiptMs", wall + 90'000},
                {"_serverUncertaintyMs", 5}});
  ASSERT_TRUE(f.s().server_now().has_value());
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { reload_courseware(s, id(1), cx); });
  EXPECT_TRUE(page_shows(Json{{"role", "controller"}, {"offset", 90'000}}))
      << f.s().courseware_sync_summary();
  f.with([](scene::Board& b, scene::Board::Cx& cx) { b.media().suspend_media(cx); });
}

TEST_F(MaterialsClass, AWebLinkIsSharedAndBothBoardsOpenTheCheckedAddress) {
  std::optional<std::string> refused;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    refused = s.insert_web_page("https://example.com/lesson/1?x=2", std::nullopt, cx);
  });
  ASSERT_FALSE(refused.has_value()) << *refused;
  ASSERT_TRUE(until([&] {
    const auto version = listed("example.com");
    return version && app.read(teach.scene).web_pages.contains(*version) &&
           app.read(learn.scene).web_pages.contains(*version);
  }));
  const auto& page = app.read(learn.scene).web_pages.at(*listed("example.com"));
  EXPECT_EQ(page.address, "https://example.com/lesson/1?x=2");
  EXPECT_TRUE(std::holds_alternative<scene::PlainAddress>(page.entry));
}

TEST_F(MaterialsClass, TheTeacherSetsTheStageAndAStudentsPickIsRefusedAndPutBack) {
  for (Side* side : {&teach, &learn})
    side->scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.refresh_stage(cx); });
  ASSERT_TRUE(until([&] {
    return app.read(teach.scene).lesson.stage_since && app.read(learn.scene).lesson.stage_since;
  }));
  EXPECT_EQ(app.read(teach.scene).lesson.stage, model::preparation::LessonStage::warmup);
  teach.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) {
    s.set_stage(model::preparation::LessonStage::review, cx);
  });
  app.run_until_idle();
  EXPECT_EQ(app.read(teach.scene).lesson.stage_error, "");
  learn.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.refresh_stage(cx); });
  ASSERT_TRUE(until([&] {
    return app.read(learn.scene).lesson.stage == model::preparation::LessonStage::review;
  }));

  learn.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) {
    s.set_stage(model::preparation::LessonStage::wrapup, cx);
  });
  EXPECT_EQ(app.read(learn.scene).lesson.stage,
            model::preparation::LessonStage::wrapup);  // at once, here only
  ASSERT_TRUE(until([&] {
    return app.read(learn.scene).lesson.stage == model::preparation::LessonStage::review;
  }));
  EXPECT_EQ(app.read(learn.scene).lesson.stage_error, "");  // the read back answered
}

// With none made for the course, the class pins the newest of the service's seeded preparations.
TEST_F(MaterialsClass, ASeededPreparationIsPinnedWhenTheCourseHasNoOther) {
  teach.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) {
    s.refresh_stage(cx);
    s.load_lesson_preparation(cx);
  });
  ASSERT_TRUE(until([&] {
    const CloudScene& s = app.read(teach.scene);
    return !s.lesson.pinned_items.empty() || !s.lesson.preparation_error.empty();
  }));
  const CloudScene& s = app.read(teach.scene);
  ASSERT_EQ(s.lesson.preparation_error, "");
  ASSERT_FALSE(s.lesson.preparations.empty());
  EXPECT_EQ(s.lesson.pinned_title, "第 3 课 · 备课");  // seeded at one time: the later listed
  EXPECT_EQ(s.lesson.pinned_items.size(), 1u);
  EXPECT_EQ(s.status_text, "已固定备课版本 · 拖入白板即与学生共享");
}

TEST_F(MaterialsClass, TheNewestPreparationIsPinnedOnceStagesAreFollowedAndEachPinPublishes) {
  const std::string course = app.read(teach.scene).course_id;
  auto lesson = mat::create_preparation(*teacher, tenant, course, "第 9 课");
  ASSERT_TRUE(lesson.has_value());
  auto library = mat::list_course_library(*teacher, tenant, course);
  ASSERT_TRUE(library.has_value());
  for (const auto& asset : library->assets)
    lesson->items.push_back(*mat::get_manifest(*teacher, tenant, asset));
  ASSERT_TRUE(mat::save_preparation(*teacher, tenant, *lesson));

  learn.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.load_lesson_preparation(cx); });
  EXPECT_FALSE(app.read(learn.scene).lesson.preparation_busy);
  teach.scene.update(app, [](CloudScene& s, CloudScene::Cx& cx) {
    s.refresh_stage(cx);
    s.load_lesson_preparation(cx);
  });
  ASSERT_TRUE(until([&] { return !app.read(teach.scene).lesson.pinned_items.empty(); }))
      << app.read(teach.scene).lesson.preparation_error;
  const CloudScene& s = app.read(teach.scene);
  EXPECT_EQ(s.lesson.pinned_title, "第 9 课");
  EXPECT_EQ(s.lesson.pinned_items.size(), 2u);
  EXPECT_EQ(s.status_text, "已固定备课版本 · 拖入白板即与学生共享");
  EXPECT_EQ(s.lesson.pinned_stages.size(), 4u);
  const auto first_version =
      std::get<model::board::Source::File>(s.lesson.pinned_items[0].source.value)
          .source_preparation_snapshot_id;

  // Again by hand, under an id the list does not hold under that title: a new version, no title.
  teach.scene.update(app, [&](CloudScene& v, CloudScene::Cx& cx) {
    v.lesson.preparations.clear();
    v.pin_preparation_version(lesson->id, cx);
  });
  ASSERT_TRUE(until([&] { return !app.read(teach.scene).lesson.preparation_busy; }));
  const CloudScene& again = app.read(teach.scene);
  EXPECT_EQ(again.lesson.pinned_title, "");
  EXPECT_NE(std::get<model::board::Source::File>(again.lesson.pinned_items[0].source.value)
                .source_preparation_snapshot_id,
            first_version);
  EXPECT_EQ(service
                .requests_to("/asset-api/v1/tenants/" + tenant + "/preparations/" + lesson->id +
                             "/publish")
                .size(),
            2u);

  // A pinned item inserted at a drop point reaches the student's board.
  teach.scene.update(app, [&](CloudScene& v, CloudScene::Cx& cx) {
    v.insert_object(v.lesson.pinned_items[1], scene::Vec2{60, 80}, cx);
  });
  ASSERT_TRUE(until([&] {
    return std::ranges::count_if(app.read(learn.scene).listed_objects,
                                 [](const auto& o) { return !o.live; }) == 1 &&
           same_boards(1);
  })) << failure();
  EXPECT_EQ(shown(learn)[0].second.position, (scene::Vec2{60, 80}));
}

}  // namespace
}  // namespace cloud_scene::testing

namespace cloud_scene::testing {
namespace {

TEST_F(BoardScript, TheDefaultStepsConvergeOnBothBoards) {
  prepare(Json{{"name", "板书.png"},
               {"originalHex", png_hex(QColor(200, 60, 40))},
               {"thumbnailHex", png_hex(QColor(200, 60, 40))}});
  script({0, 1, 10, 2, 3, 50, 51, 52, 4, 5});
}

// The own-stroke history steps after the teacher's test stroke: undo takes it off both boards,
// redo brings it back, the enlargement and the delete reach the student's board too. The
// settled wait compares materials only; the strokes reach the student a moment later.
TEST_F(BoardScript, TheOwnStrokeHistoryStepsConvergeOnBothBoards) {
  prepare(Json{{"name", "板书.png"},
               {"originalHex", png_hex(QColor(60, 120, 200))},
               {"thumbnailHex", png_hex(QColor(60, 120, 200))}});
  const auto strokes = [&](const Side& side) {
    std::vector<scene::Rect> out;
    for (const scene::SceneObject& o : app.read(side.board).model.doc.objects)
      if (o.as<scene::InkContent>()) out.push_back(o.frame);
    return out;
  };
  const auto step_then_alike = [&](std::uint64_t step, std::size_t count) {
    script({step});
    return until([&] {
      return strokes(teach).size() == count && strokes(learn) == strokes(teach) && converged();
    });
  };
  ASSERT_TRUE(step_then_alike(0, 0));
  ASSERT_TRUE(step_then_alike(1, 0));
  ASSERT_TRUE(step_then_alike(10, 1));
  const scene::Rect drawn = strokes(teach).front();
  EXPECT_EQ(run(learn, 39), "ink history missing");  // the student drew nothing

  ASSERT_TRUE(step_then_alike(37, 0)) << "undo";
  ASSERT_TRUE(step_then_alike(38, 1)) << "redo";
  EXPECT_EQ(strokes(learn).front(), drawn);
  ASSERT_TRUE(step_then_alike(39, 1)) << "enlarge";
  EXPECT_GT(strokes(learn).front().size.x, drawn.size.x * 1.1f);
  ASSERT_TRUE(step_then_alike(40, 0)) << "delete";
}

// The PDF list; its step 27 is the room view's own grant to the student, made here as the
// teacher's client makes it. A granted student still reads the class's page (step 28).
TEST_F(BoardScript, ThePdfStepsConvergeOnBothBoards) {
  prepare(Json{{"name", "课堂测试.pdf"},
               {"kind", "pdf"},
               {"originalHex", hex_of(pdf::test_pdf_bytes())},
               {"thumbnailHex", png_hex(QColor(240, 240, 240))}});
  EXPECT_TRUE(app.read(teach.board).locks().pdf_paging);
  EXPECT_FALSE(app.read(learn.board).locks().pdf_paging);
  script({0, 1, 10, 2, 3, 19, 20, 21, 8, 9, 22, 23, 24, 25, 26, 27, 28, 30, 29, 4, 5}, true);
}

// A student granted board and materials still cannot arrange a material: its handles, dragged
// at the top edge and the lower right corner, and a drag from its middle change neither board.
TEST_F(BoardScript, AnAuthorizedStudentsArrangingChangesNeitherBoard) {
  prepare(Json{{"name", "板书.png"},
               {"originalHex", png_hex(QColor(40, 160, 120))},
               {"thumbnailHex", png_hex(QColor(40, 160, 120))}});
  script({0, 1});
  EXPECT_EQ(run(learn, 41), "an authorized student");  // not yet granted
  ASSERT_TRUE(grant_student(true, [&] { return app.read(learn.scene).can_edit_materials; }));
  const auto before = shown(teach);
  ASSERT_EQ(run(learn, 41), "");
  ASSERT_TRUE(until([&] { return settled_failure.has_value() || converged(); })) << state();
  EXPECT_FALSE(settled_failure.has_value());
  EXPECT_EQ(shown(teach), before);
  EXPECT_EQ(shown(learn), before);
}

// The room checks' courseware list on the built-in courseware: the teacher's click commits the
// next step, the grant (62) makes the student's page the controller, whose pick reaches both.
TEST_F(BoardScript, TheCoursewareStepsConvergeOnBothBoards) {
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  ScopedEnv built_in("WEXA_COURSEWARE_FIXTURE", std::nullopt);
  native::set_courseware_check_active();  // the room checks' switch: pages take the click probe
  script({60, 61, 62, 63, 4, 5});
}

// The room checks' web list on the web self-check's page: the teacher operates its own page
// (16), runs the page's input test there (17) and lets it go (18); the student's page shows none
// of it, and after the rejoin and the delete both boards hold no page.
TEST_F(BoardScript, TheWebStepsConvergeOnBothBoards) {
  ScopedEnv web_check("WEXA_WEB_SCENE_TEST", "1");
  prepare(Json{{"name", "网页课堂"},
               {"kind", "web_link"},
               {"url", std::string(native::kWebFixtureAddress)}});
  script({0, 1, 2, 3, 16, 17, 18, 4, 5});
}

// The room checks' video list: the teacher plays, seeks to 7 s and pauses the video of the
// preparation, and both boards rest alike after each.
TEST_F(BoardScript, TheVideoStepsConvergeOnBothBoards) {
  const auto video = files.path() / "短片.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(video, 320, 180, 10));
  std::ifstream in(video, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  prepare(Json{{"name", "短片.mp4"},
               {"kind", "video"},
               {"originalHex", hex_of(bytes)},
               {"thumbnailHex", png_hex(QColor(20, 20, 20))}});
  script({0, 1, 10, 2, 3, 13, 14, 15, 4, 5});
}

}  // namespace
}  // namespace cloud_scene::testing
