// The product window on its own: entering a class safely, leaving it, playing recordings, the
// completions that change the root, its refresh and upload loops, and the sidebar it keeps.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/control/recordings/pending.hpp"

#include "core/base/on_exit.hpp"
#include "core/control/recordings/store.hpp"
#include "desktop/native/wexa.h"
#include "desktop/product/home_page.hpp"
#include "desktop/product/loops.hpp"
#include "desktop/product/recording_opener.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using sidebar::SidebarSection;
using Page = ProductRoute::Page;
namespace fs = std::filesystem;

class ProductWindow : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    recordings = home.folder / "recordings";
    fs::create_directories(recordings);
    ::setenv("WEXA_RECORDING_DIR", recordings.c_str(), 1);
  }
  void TearDown() override {
    ProductFixture::TearDown();
    ::unsetenv("WEXA_RECORDING_DIR");
    ::unsetenv("WEXA_LOG_DIR");
  }
  void advance(std::chrono::seconds by) {
    driver->advance(by);
    settle();
  }
  // The media session with a status of the test's own, its events beside the root's.
  void set_media_phase(const Json& status) {
    with_root([&](ProductRoot& r, Cx& cx) {
      r.media_session =
          cx.new_entity<call_session::MediaSession>([&](call_session::MediaSession::Cx& c) {
            call_session::MediaServices services;
            services.record = [this](std::string_view event, const Json&) {
              events.emplace_back(event);
            };
            return call_session::MediaSession(c, std::move(services));
          });
      cx.update(r.media_session, [&](call_session::MediaSession& m,
                                     call_session::MediaSession::Cx&) { m.status = status; });
    });
  }
  std::size_t account_loads() { return service.requests_to("/v1/account").size(); }
  fs::path recordings;
};

TEST_F(ProductWindow, AnOpenClassWindowIsRaisedInsteadOfEnteringAgain) {
  open({"peluclass"});
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) { r.open_free_board(cx); });
  EXPECT_EQ(state().status, "正在打开自由白板…");
  settle();
  ASSERT_TRUE(state().class_window) << state().status;
  EXPECT_EQ(events, (std::vector<std::string>{R"(class-entering {"freeBoard":true})"}));
  const std::uint64_t generation = state().task_generation;
  const std::size_t windows = app.windows().size();
  control::Lesson lesson;
  lesson.id = "lesson-2";
  with_root([&](ProductRoot& r, Cx& cx) {
    r.open_free_board(cx);
    r.enter_lesson(lesson, true, true, cx);
    EXPECT_FALSE(r.busy);
  });
  settle();
  EXPECT_EQ(state().task_generation, generation);
  EXPECT_EQ(app.windows().size(), windows);
  EXPECT_EQ(events.size(), 1u);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  });
  settle();
}

TEST_F(ProductWindow, ATeacherConfirmsALessonWithNothingPreparedThenEntersWithoutACheck) {
  open();
  sign_in("teacher");
  service.seed_studio(0, 2);  // no preparation anywhere
  control::Lesson lesson;
  ASSERT_NO_FATAL_FAILURE(make_lesson(lesson));
  with_root([&](ProductRoot& r, Cx& cx) { r.enter_lesson(lesson, true, true, cx); });
  EXPECT_EQ(state().status, "正在进入课堂…");
  settle();
  ASSERT_TRUE(state().pending_lesson_entry) << state().status;
  EXPECT_FALSE(state().classroom);
  // The confirmation takes the kept lesson and enters it as its teacher, unchecked.
  with_root([](ProductRoot& r, Cx& cx) {
    auto kept = std::exchange(r.pending_lesson_entry, std::nullopt);
    r.enter_lesson(std::move(*kept), true, false, cx);
  });
  settle();
  ASSERT_TRUE(state().classroom) << state().status;
  EXPECT_EQ(app.read(app.read(*state().classroom).classroom).title, "第一课");
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"(class-entering {"lessonId":")" + lesson.id + R"(","teacher":true})",
                        R"(class-entering {"lessonId":")" + lesson.id + R"(","teacher":true})"}));
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  });
  settle();
}

TEST_F(ProductWindow, ARunningCallIsAskedToLeaveBeforeTheEntryIsRecorded) {
  open();
  sign_in("teacher");
  struct Case {
    const char* status;
    bool leaves;
  };
  const Case cases[] = {{R"({"phase": 1})", true},    {R"({"phase": 3})", true},
                        {R"({"phase": 1.0})", false}, {R"({"phase": 0})", false},
                        {R"({"phase": "1"})", false}, {R"({})", false}};
  control::Lesson lesson;
  lesson.id = "lesson-9";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    set_media_phase(*base::json::parse(c.status));
    events.clear();
    // Busy, so that the gate drops the entry after the checks and the record.
    with_root([&](ProductRoot& r, Cx& cx) {
      r.busy = true;
      r.enter_lesson(lesson, true, false, cx);
      r.busy = false;
    });
    std::vector<std::string> expected;
    if (c.leaves) expected.push_back("media-leave-request");
    expected.push_back(R"(class-entering {"lessonId":"lesson-9","teacher":true})");
    EXPECT_EQ(events, expected);
  }
  // Signed out, or without a studio: nothing is recorded and nothing starts.
  events.clear();
  set_media_phase(Json::object());
  with_root([&](ProductRoot& r, Cx& cx) {
    r.data->studio.reset();
    r.enter_lesson(lesson, false, false, cx);
    r.open_free_board(cx);
    r.data.reset();
    r.open_free_board(cx);
  });
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(state().busy);
}

TEST_F(ProductWindow, LeavingAClassRecordsClosesReleasesAndReloads) {
  for (const bool signed_in : {true, false}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out meanwhile");
    open({"peluclass"});
    sign_in("teacher");
    with_root([](ProductRoot& r, Cx& cx) { r.open_free_board(cx); });
    settle();
    ASSERT_TRUE(state().class_window) << state().status;
    const std::size_t windows = app.windows().size();
    const std::uint64_t generation = state().task_generation;
    if (!signed_in) with_root([](ProductRoot& r, Cx&) { r.data.reset(); });
    events.clear();
    follow_ups();
    const std::size_t loads = account_loads();
    {
      gui::TestDriver class_driver(app, *state().class_window);
      class_driver.draw();
      // A free board asks whether to keep what is on it before it goes.
      EXPECT_TRUE(class_driver.click("back"));
      EXPECT_TRUE(events.empty());
      class_driver.draw();
      EXPECT_TRUE(class_driver.click("keep-board"));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"class-left {}"}));
    EXPECT_FALSE(state().classroom);
    EXPECT_FALSE(state().class_window);
    EXPECT_EQ(wexa_update_set_busy(0), 0) << "the update library still thinks a class is open";
    EXPECT_EQ(state().task_generation, generation + (signed_in ? 1 : 0));
    settle();
    // The account reload, only with somebody signed in.
    EXPECT_EQ(account_loads(), loads + (signed_in ? 1 : 0));
    std::vector<std::string> expected = {"on_class_left"};
    if (signed_in) expected.insert(expected.end(), {"refresh_studio_data", "load_sidebar_menu"});
    EXPECT_EQ(follow_ups(), expected);
    EXPECT_EQ(app.windows().size(), windows - 1);
    EXPECT_EQ(state().signed_in(), signed_in);
    TearDown();
    SetUp();
    handed.clear();
    events.clear();
  }
}

TEST_F(ProductWindow, ARecordingPlaysFromTheFolderOnlyWhenItIsARealFileInside) {
  open();
  // One finished MP4 and its record, made here.
  const fs::path session = recordings / "session-1";
  fs::create_directories(session);
  const fs::path mp4 = session / "2026-01-01T00-00-00Z.mp4";
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -t 1 "
      "-pix_fmt yuv420p '" +
      mp4.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::ofstream(control::recordings::record_of(mp4)) << R"({"recordingId": "r-local"})";
  // Records whose MP4 is a link out, a pipe, or inside a session folder that is a link out.
  const fs::path outside = home.folder / "outside";
  fs::create_directories(outside);
  fs::copy_file(mp4, outside / "a.mp4");
  const auto add = [&](const fs::path& folder, const char* id) {
    fs::create_directories(folder);
    std::ofstream(folder / "2026-01-02T00-00-00Z.json") << R"({"recordingId": ")" << id << "\"}";
    return folder / "2026-01-02T00-00-00Z.mp4";
  };
  fs::create_symlink(outside / "a.mp4", add(recordings / "session-link", "r-link"));
  ASSERT_EQ(::mkfifo(add(recordings / "session-fifo", "r-fifo").c_str(), 0600), 0);
  std::ofstream(outside / "2026-01-02T00-00-00Z.json") << R"({"recordingId": "r-out"})";
  fs::copy_file(mp4, outside / "2026-01-02T00-00-00Z.mp4");
  fs::create_directory_symlink(outside, recordings / "session-out");

  const std::string url = "https://files.test/r.mp4";
  struct Case {
    const char* id;
    std::optional<std::string> url;
    std::string handed;
  };
  const Case cases[] = {
      {"r-local", url, "file " + fs::canonical(mp4).string()},
      {"r-link", url, "address " + url},
      {"r-fifo", url, "address " + url},
      {"r-out", url, "address " + url},
      {"../session-1/2026-01-01T00-00-00Z", url, "address " + url},
      {"r-none", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    handed.clear();
    with_root([&](ProductRoot& r, Cx& cx) {
      r.status.clear();
      r.open_recording(c.id, c.url, cx);
    });
    EXPECT_EQ(handed,
              c.handed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handed});
    EXPECT_EQ(state().status, c.handed.empty() ? "无法打开系统浏览器" : "");
  }
  // Through the real opener: what it refuses is shown and handed to nobody.
  with_root([](ProductRoot& r, Cx&) { r.openers.address = system_openers().address; });
  for (const char* refused : {"http://example.com/r.mp4", "file:///etc/passwd", "-r.mp4"}) {
    SCOPED_TRACE(refused);
    with_root([&](ProductRoot& r, Cx& cx) {
      r.status.clear();
      r.open_recording("r-none", std::string(refused), cx);
    });
    EXPECT_EQ(state().status, "无法打开系统浏览器");
    EXPECT_TRUE(state().status_is_error);
  }
}

// Signed in to the loopback service, a listed link plays over https anywhere and over plain http
// only on a loopback address; nothing else reaches the opener.
TEST_F(ProductWindow, ARecordingLinkPlaysOnlyOverHttpsOrTheLoopbackService) {
  open();
  sign_in("student");
  struct Case {
    const char* link;
    bool played;
  };
  const Case cases[] = {
      {"https://files.test/r.mp4", true},
      {"http://127.0.0.1:9/store/recordings/r/file?expires=1&signature=a", true},
      {"http://[::1]:9/store/recordings/r/file", true},
      {"http://localhost:9/store/recordings/r/file", false},
      {"http://files.test/r.mp4", false},
      {"https://user:secret@files.test/r.mp4", false},
      {"https://files.test/r.mp4#t=10", false},
      {"ftp://127.0.0.1/r.mp4", false},
      {"file:///etc/passwd", false},
      {"-r.mp4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    handed.clear();
    with_root([&](ProductRoot& r, Cx& cx) {
      r.status.clear();
      r.status_is_error = false;
      r.open_recording("r-elsewhere", std::string(c.link), cx);
    });
    EXPECT_EQ(handed, c.played ? std::vector<std::string>{std::string("address ") + c.link}
                               : std::vector<std::string>{});
    EXPECT_EQ(state().status_is_error, !c.played) << state().status;
  }
}

TEST_F(ProductWindow, ALateOrStaleAccountRefreshIsDropped) {
  open();
  sign_in("teacher");
  ASSERT_FALSE(state().courses().empty());
  const control::AccountData now = *state().data;
  auto with = [&](auto change) {
    control::AccountData copy = now;
    change(copy);
    return copy;
  };
  struct Case {
    const char* name;
    std::function<void(ProductRoot&)> before;
    std::optional<control::AccountData> loaded;
    bool applied;
    std::vector<std::string> follow_ups;
  };
  const std::string user = now.account.user.id;
  const Case cases[] = {
      {"titles only",
       {},
       with([](auto& d) { d.courses[0].title = "改了名"; }),
       true,
       {"load_sidebar_menu"}},
      {"a status",
       {},
       with([](auto& d) { d.courses[0].status = "archived"; }),
       true,
       {"refresh_studio_data", "load_sidebar_menu"}},
      {"teachers",
       {},
       with([](auto& d) { d.courses[0].teacher_ids.push_back("t-x"); }),
       true,
       {"refresh_studio_data", "load_sidebar_menu"}},
      {"one course less",
       {},
       with([](auto& d) { d.courses.pop_back(); }),
       true,
       {"refresh_studio_data", "load_sidebar_menu"}},
      {"a task started",
       [](ProductRoot& r) { ++r.task_generation; },
       with([](auto& d) { d.courses[0].title = "x"; }),
       false,
       {}},
      {"busy",
       [](ProductRoot& r) { r.busy = true; },
       with([](auto& d) { d.courses[0].title = "x"; }),
       false,
       {}},
      {"signed out", [](ProductRoot& r) { r.data.reset(); }, now, false, {}},
      {"nothing loaded", {}, std::nullopt, false, {}},
      {"another user", {}, with([](auto& d) { d.account.user.id = "someone"; }), false, {}},
      {"another studio", [](ProductRoot& r) { r.data->studio = "other-studio"; }, now, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto renders = state().render_count;
    with_root([&](ProductRoot& r, Cx& cx) {
      r.data = now;
      r.busy = false;
      const std::uint64_t generation = r.task_generation;
      if (c.before) c.before(r);
      r.apply_account_refresh(generation, user, c.loaded, cx);
      r.busy = false;
    });
    EXPECT_EQ(follow_ups(), c.follow_ups);
    if (c.applied) {
      EXPECT_EQ(state().data, c.loaded);
      driver->draw();
      EXPECT_GT(state().render_count, renders);
    }
  }
}

TEST_F(ProductWindow, TheRefreshRunsEveryTwentySecondsUnlessAClassFillsTheWindow) {
  open();
  sign_in("teacher");
  auto mark = [&] {
    with_root([](ProductRoot& r, Cx&) { r.data->courses[0].title = "本地旧名"; });
  };
  mark();
  const std::size_t loads = account_loads();
  advance(std::chrono::seconds(19));
  EXPECT_EQ(account_loads(), loads);
  advance(std::chrono::seconds(1));
  EXPECT_EQ(account_loads(), loads + 1);
  EXPECT_NE(state().courses()[0].title, "本地旧名");
  EXPECT_EQ(follow_ups(), (std::vector<std::string>{"load_sidebar_menu"}));
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().status, "");

  // A class inside the window: no refresh at all.
  mark();
  with_root([&](ProductRoot& r, Cx& cx) { r.open_free_board(cx); });
  settle();
  ASSERT_TRUE(state().classroom && !state().class_window) << state().status;
  const std::size_t in_class = account_loads();
  advance(std::chrono::seconds(40));
  EXPECT_EQ(account_loads(), in_class);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  });
  settle();

  // A refresh whose answer comes after a task started is dropped.
  mark();
  service.set_fault({{"path", "/v1/account"}, {"delayMs", 300}, {"times", 1}});
  driver->advance(std::chrono::seconds(20));
  with_root([](ProductRoot& r, Cx&) {
    ++r.task_generation;  // as a task started meanwhile does
    r.data->courses[0].title = "本地旧名";
  });
  settle();
  EXPECT_EQ(state().courses()[0].title, "本地旧名");
}

TEST_F(ProductWindow, ASignedOutWindowReconnectsEveryTwentySecondsUntilSomethingIsTyped) {
  service.set_fault({{"path", "/v1/auth/config"}, {"status", 503}});
  open({"peluclass"});
  settle();
  ASSERT_FALSE(state().client);
  EXPECT_EQ(state().task_generation, 1u);
  advance(std::chrono::seconds(20));
  EXPECT_EQ(state().task_generation, 2u);
  advance(std::chrono::seconds(20));
  EXPECT_EQ(state().task_generation, 3u);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.email, [](TextInput& t, TextInput::Cx& c) { t.set_text("a@b.example", c); });
  });
  advance(std::chrono::seconds(60));
  EXPECT_EQ(state().task_generation, 3u);
  service.clear_faults();
}

TEST_F(ProductWindow, TheChecksOptionNeverReconnects) {
  service.set_fault({{"path", "/v1/auth/config"}, {"status", 503}});
  open({"peluclass", "--product-ui-smoke"});
  advance(std::chrono::seconds(60));
  EXPECT_EQ(state().task_generation, 0u);
  EXPECT_FALSE(state().client);
  service.clear_faults();
}

TEST_F(ProductWindow, UploadsStartFifteenSecondsInThenEveryTenMinutes) {
  const fs::path logs = home.folder / "logs";
  fs::create_directories(logs);
  ::setenv("WEXA_LOG_DIR", logs.c_str(), 1);
  auto log = [&](const char* name) { std::ofstream(logs / name) << "{\"event\":\"x\"}\n"; };
  open();
  sign_in("teacher");
  const std::string diagnostics = "/v1/tenants/" + service.tenant() + "/diagnostics";
  // A finished recording of this service's studio waits in the recordings folder.
  auto add_recording = [&](const std::string& session) {
    const fs::path record = recordings / session / "20250301T080000Z.json";
    fs::create_directories(record.parent_path());
    std::ofstream(control::recordings::mp4_of(record)) << std::string(4096, 'm');
    std::ofstream(record) << Json{{"server", state().client->address_text()},
                                  {"tenantId", service.tenant()},
                                  {"classSessionId", session},
                                  {"startedAt", "2025-03-01T08:00:00+00:00"},
                                  {"endedAt", "2025-03-01T08:45:00+00:00"}}
                                 .dump();
    return "/v1/tenants/" + service.tenant() + "/sessions/" + session + "/recordings";
  };
  const std::string first = add_recording("c1");
  log("media-1-1.jsonl");
  advance(std::chrono::seconds(14));
  EXPECT_TRUE(service.requests_to(diagnostics).empty());
  EXPECT_TRUE(service.requests_to(first).empty());
  advance(std::chrono::seconds(2));
  // (The recording pass writes its own events to the log folder, whose files go up later.)
  const std::size_t sent = service.requests_to(diagnostics).size();
  EXPECT_GE(sent, 1u);
  EXPECT_FALSE(service.requests_to(first).empty());
  log("media-1-2.jsonl");
  advance(std::chrono::seconds(590));
  EXPECT_EQ(service.requests_to(diagnostics).size(), sent);
  advance(std::chrono::seconds(12));
  const std::size_t sent_again = service.requests_to(diagnostics).size();
  EXPECT_GT(sent_again, sent);
  // Without a studio no diagnostics go up, but finished recordings still do.
  with_root([](ProductRoot& r, Cx&) { r.data->studio.reset(); });
  log("media-1-3.jsonl");
  const std::string second = add_recording("c2");
  advance(std::chrono::seconds(602));
  EXPECT_EQ(service.requests_to(diagnostics).size(), sent_again);
  EXPECT_FALSE(service.requests_to(second).empty());
}

TEST_F(ProductWindow, TheWindowIsDrawnAgainWhenAnUploadPassStartsAndEnds) {
  open();
  sign_in("teacher");
  const fs::path record = recordings / "c1" / "20250301T080000Z.json";
  fs::create_directories(record.parent_path());
  std::ofstream(control::recordings::mp4_of(record)) << std::string(4096, 'm');
  std::ofstream(record) << Json{{"server", state().client->address_text()},
                                {"tenantId", service.tenant()},
                                {"classSessionId", "c1"},
                                {"startedAt", "2025-03-01T08:00:00+00:00"},
                                {"endedAt", "2025-03-01T08:45:00+00:00"}}
                               .dump();
  // The pass waits on the service long enough to be seen running.
  service.set_fault({{"path", "/v1/tenants/" + service.tenant() + "/sessions/c1/recordings"},
                     {"delayMs", 3000},
                     {"times", 1}});
  auto frames = [&] {
    return app.update_window(window, [](gui::Window& w, gui::App&) { return w.frame_count(); })
        .value_or(0);
  };
  driver->advance(std::chrono::seconds(16));
  for (int i = 0; i < 3000 && !control::recordings::upload_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(control::recordings::upload_running());
  EXPECT_FALSE(state().recording_upload_active);
  const auto before = frames();
  driver->advance(std::chrono::seconds(2));
  EXPECT_TRUE(state().recording_upload_active);
  EXPECT_GT(frames(), before);
  settle();  // the pass ends
  const auto after = frames();
  driver->advance(std::chrono::seconds(2));
  EXPECT_FALSE(state().recording_upload_active);
  EXPECT_GT(frames(), after);
  service.clear_faults();
}

TEST_F(ProductWindow, OfTwoRecentMaterialRefreshesOnlyTheLaterLands) {
  open();
  sign_in("teacher");
  settle();
  const auto course = state().courses()[0].id;
  auto asset = [&](const char* name) {
    control::materials::CourseAsset a;
    a.course_id = course;
    a.asset.name = name;
    return a;
  };
  with_root([&](ProductRoot& r, Cx& cx) {
    const std::uint64_t first = ++r.recent_materials_generation;
    const std::uint64_t second = ++r.recent_materials_generation;
    r.apply_recent_materials(second, RecentMaterials{asset("新")}, cx);
    r.apply_recent_materials(first, RecentMaterials{asset("旧")}, cx);
    r.apply_recent_materials(second, std::unexpected(std::string("读取失败")), cx);
  });
  ASSERT_EQ(state().recent_materials.size(), 1u);
  EXPECT_EQ(state().recent_materials[0].asset.name, "新");
  // Through the service: two refreshes, the later one's result kept.
  with_root([](ProductRoot& r, Cx& cx) {
    r.refresh_studio_data(cx);
    r.refresh_studio_data(cx);
  });
  settle();
  EXPECT_LE(state().recent_materials.size(), kRecentMaterials);
  // Signed out: emptied at once.
  with_root([](ProductRoot& r, Cx& cx) {
    r.data.reset();
    r.refresh_studio_data(cx);
  });
  EXPECT_TRUE(state().recent_materials.empty());
}

// The asset route lists one course a request: a refresh asks only for the home page's cards.
TEST_F(ProductWindow, RecentMaterialsAskOnlyForTheCoursesTheHomePageShows) {
  service.seed_studio(12, 50);
  base::OnExit restore([&] { service.seed_studio(3, 2); });
  open();
  sign_in("teacher");
  settle();
  ASSERT_EQ(state().courses().size(), 12u);
  const auto summary = home::render_home(state());
  ASSERT_TRUE(summary);
  std::vector<std::string> shown;
  for (const auto& card : summary->course_cards) shown.push_back(card.course.id);
  ASSERT_EQ(shown.size(), 3u);
  const std::string assets = "/asset-api/v1/tenants/" + service.tenant() + "/assets";
  auto asked = [&] {
    std::vector<std::string> courses;
    for (const Json& r : service.requests_to(assets)) {
      const std::string target = r["target"];
      const auto at = target.find("courseId=");
      if (r["method"] == "GET" && at != std::string::npos) courses.push_back(target.substr(at + 9));
    }
    return courses;
  };
  // The sign-in's refresh asked for the cards' courses, each once.
  EXPECT_EQ(asked(), shown);
  const std::size_t before = asked().size();
  with_root([](ProductRoot& r, Cx& cx) { r.refresh_studio_data(cx); });
  settle();
  const auto after = asked();
  ASSERT_EQ(after.size(), before + shown.size());
  EXPECT_EQ(
      std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()),
      shown);
}

// The sidebar on the root.
class Sidebar : public ProductWindow {
 protected:
  std::vector<std::string> entry_ids() {
    std::vector<std::string> out;
    for (const auto& e : state().sidebar_entries) out.push_back(e.id);
    return out;
  }
  void serve_menu(const std::string& menu) {
    service.set_fault({{"path", "/v1/tenants/" + service.tenant() + "/menu"}, {"body", menu}});
  }
};

TEST_F(Sidebar, ASignInLandsOnTheRolesPageAndTheServicesMenuReplacesTheBuiltIn) {
  struct Case {
    const char* identity;
    Page lands;
    std::vector<std::string> entries;
  };
  const Case cases[] = {{"teacher", Page::Home, {"home", "courses", "bank"}},
                        {"student", Page::Lessons, {"lessons", "homework", "record", "practice"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    open();
    sign_in(c.identity);
    settle();
    EXPECT_EQ(state().route.page, c.lands);
    EXPECT_EQ(state().sidebar_landing_route, state().route);
    EXPECT_EQ(entry_ids(), c.entries);
    EXPECT_EQ(state().sidebar_menu_key,
              sidebar::menu_key(state().client->address_text(), state().user()->id,
                                *state().tenant_id(), c.identity));
    TearDown();
    SetUp();
  }
}

TEST_F(Sidebar, AMenuThatBreaksTheRulesIsCutAndARefusedOneFallsBackToTheCache) {
  open();
  sign_in("teacher");
  settle();
  const std::vector<std::string> served = {"home", "courses", "bank"};
  ASSERT_EQ(entry_ids(), served);  // cached on arrival
  std::string items;
  for (int i = 0; i < 14; ++i)
    items +=
        R"({"id": "m)" + std::to_string(i % 13) +
        R"(", "title": {"zh": "  菜单 "}, "section": "main", "target": {"kind": "native", "page": "materials"}},)";
  items +=
      R"({"id": "web", "title": {"zh": "W"}, "section": "main", "target": {"kind": "web", "url": "http://evil.example/"}})";
  serve_menu(R"({"items": [)" + items + "]}");
  with_root([](ProductRoot& r, Cx& cx) { r.load_sidebar_menu(cx); });
  settle();
  ASSERT_EQ(state().sidebar_entries.size(), 12u);
  for (const auto& e : state().sidebar_entries) EXPECT_EQ(e.title, "菜单");
  // A refused menu request: the cached menu (the cut one, as the service sent it) stays.
  service.set_fault({{"path", "/v1/tenants/" + service.tenant() + "/menu"}, {"status", 404}});
  const auto before = entry_ids();
  with_root([](ProductRoot& r, Cx& cx) { r.load_sidebar_menu(cx); });
  settle();
  EXPECT_EQ(entry_ids(), before);
  service.clear_faults();
}

TEST_F(Sidebar, OnlyTheNewestFetchForTheSameKeyApplies) {
  open();
  sign_in("teacher");
  settle();
  const sidebar::Entries built_in = sidebar::default_entries("teacher");
  const std::string key = state().sidebar_menu_key;
  const std::uint64_t generation = state().sidebar_generation;
  const auto installed = state().sidebar_entries;
  auto frames = [&] {
    return app.update_window(window, [](gui::Window& w, gui::App&) { return w.frame_count(); })
        .value_or(0);
  };
  // Whether the window was drawn again.
  auto apply = [&](sidebar::Entries entries, std::uint64_t g, std::string k) {
    settle();
    const auto drawn = frames();
    with_root([&](ProductRoot& r, Cx& cx) {
      r.apply_sidebar_menu(std::move(entries), g, k, "teacher", cx);
    });
    EXPECT_TRUE(app.run_until_idle());
    return frames() > drawn;
  };
  EXPECT_FALSE(apply(built_in, generation - 1, key));
  EXPECT_FALSE(apply(built_in, generation, key + "x"));
  EXPECT_EQ(state().sidebar_entries, installed);
  EXPECT_FALSE(apply(installed, generation, key));  // equal: no redraw
  // A new landing entry moves the page only while the user is where the sidebar landed.
  sidebar::Entries courses_first = installed;
  std::swap(courses_first[0], courses_first[1]);
  EXPECT_TRUE(apply(courses_first, generation, key));
  EXPECT_EQ(state().route.page, Page::Courses);
  EXPECT_EQ(state().sidebar_landing_route->page, Page::Courses);
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Materials, {}}; });
  EXPECT_TRUE(apply(installed, generation, key));
  EXPECT_EQ(state().route.page, Page::Materials);
  EXPECT_EQ(state().sidebar_entries, installed);
}

TEST_F(Sidebar, AKeyChangeRebuildsAndLandsAndASignOutEmptiesIt) {
  open();
  sign_in("teacher");
  settle();
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Materials, {}}; });
  // Only the role in the studio changes.
  with_root([](ProductRoot& r, Cx& cx) {
    r.data->account.memberships[0].role = "student";
    r.load_sidebar_menu(cx);
  });
  // Rebuilt from the cached menu of this user and studio, and landed on its first page.
  EXPECT_EQ(state().route.page, Page::Home);
  EXPECT_EQ(state().sidebar_landing_route, state().route);
  EXPECT_NE(state().sidebar_menu_key.find("|student"), std::string::npos);
  EXPECT_EQ(entry_ids(), (std::vector<std::string>{"home", "courses", "bank"}));
  // The same key again fetches but leaves the page where the user went.
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Materials, {}};
    r.load_sidebar_menu(cx);
  });
  settle();
  EXPECT_EQ(state().route.page, Page::Materials);
  with_root([](ProductRoot& r, Cx& cx) {
    r.run_task(
        "正在退出…", [] { return ProductTaskResult(SignedOut{}); }, cx);
  });
  settle();
  EXPECT_TRUE(state().sidebar_entries.empty());
  EXPECT_EQ(state().sidebar_menu_key, "");
  EXPECT_FALSE(state().sidebar_landing_route);
}

TEST_F(Sidebar, WebEntriesOpenTheSiteOrTheBrowserAndStayLit) {
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  open();
  sign_in("teacher");
  settle();
  const auto bank = *state().sidebar_entry_by_id("识字库");
  with_root([&](ProductRoot& r, Cx& cx) { r.select_sidebar_section(bank, cx); });
  EXPECT_EQ(state().route.page, Page::Site);
  const std::string user = state().user()->id, studio = *state().tenant_id();
  EXPECT_EQ(app.read(*state().site_page).address,
            "https://peluclass.com/study/bank/?student=" + user + "&t=" + studio);
  EXPECT_TRUE(state().entry_is_current(bank));
  EXPECT_FALSE(state().entry_is_current(state().sidebar_entries[0]));
  // A native page afterwards clears it.
  with_root([&](ProductRoot& r, Cx& cx) { r.select_sidebar_section(r.sidebar_entries[1], cx); });
  EXPECT_EQ(state().route.page, Page::Courses);
  EXPECT_FALSE(state().open_web_entry);
  // An https entry goes to the browser, one of another origin is refused in the status line.
  serve_menu(R"({"items": [
    {"id": "out", "title": {"zh": "帮助"}, "section": "main", "target": {"kind": "web", "url": "https://help.example/{tenantId}"}},
    {"id": "bad", "title": {"zh": "坏"}, "section": "main", "target": {"kind": "web", "url": "/\\evil.example/"}},
    {"id": "home", "title": {"zh": "首页"}, "section": "main", "target": {"kind": "native", "page": "home"}}]})");
  with_root([](ProductRoot& r, Cx& cx) { r.load_sidebar_menu(cx); });
  settle();
  ASSERT_EQ(entry_ids(), (std::vector<std::string>{"out", "bad", "home"}));
  handed.clear();
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Courses, {}};
    r.select_sidebar_section(r.sidebar_entries[0], cx);
  });
  EXPECT_EQ(handed, (std::vector<std::string>{"address https://help.example/" + studio}));
  EXPECT_EQ(state().route.page, Page::Courses);
  with_root([](ProductRoot& r, Cx& cx) { r.select_sidebar_section(r.sidebar_entries[1], cx); });
  EXPECT_EQ(state().status, "网页地址无效");
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(handed.size(), 1u);
  ::unsetenv("WEXA_WEBSITE_URL");
  service.clear_faults();
}

TEST_F(Sidebar, TheLitEntryFollowsTheRouteWithTheStudentsDifferences) {
  open();
  sign_in("teacher");
  settle();
  auto entry = [](SidebarSection section) {
    sidebar::SidebarEntry e;
    e.id = "e";
    e.section = section;
    return e;
  };
  struct Case {
    const char* role;
    bool student_has_schedule;
    ProductRoute route;
    SidebarSection section;
    bool lit;
  };
  const ProductRoute course{Page::Course, "c1"};
  const Case cases[] = {
      {"teacher", false, {Page::Courses, {}}, SidebarSection::Courses, true},
      {"teacher", false, course, SidebarSection::Courses, true},
      {"teacher", false, course, SidebarSection::Lessons, false},
      {"student", false, course, SidebarSection::Lessons, true},
      {"student", false, course, SidebarSection::Courses, false},
      {"student", false, {Page::Schedule, {}}, SidebarSection::Lessons, true},
      {"student", true, {Page::Schedule, {}}, SidebarSection::Lessons, false},
      {"student", true, {Page::Schedule, {}}, SidebarSection::Schedule, true},
      {"teacher", false, {Page::Student, "s1"}, SidebarSection::Students, true},
      {"teacher", false, {Page::Home, {}}, SidebarSection::Freeboard, false},
      {"teacher", false, {Page::Home, {}}, SidebarSection::Web, false},
      {"teacher", false, {Page::Site, {}}, SidebarSection::Materials, true},  // returns there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + std::to_string(int(c.section)));
    with_root([&](ProductRoot& r, Cx&) {
      r.data->account.memberships[0].role = c.role;
      r.sidebar_entries = sidebar::default_entries(c.role);
      if (c.student_has_schedule) r.sidebar_entries.push_back(entry(SidebarSection::Schedule));
      r.route = c.route;
      r.site_return_route = ProductRoute{Page::Materials, {}};
      r.open_web_entry.reset();
    });
    EXPECT_EQ(state().entry_is_current(entry(c.section)), c.lit);
  }
}

}  // namespace
}  // namespace product::testing
