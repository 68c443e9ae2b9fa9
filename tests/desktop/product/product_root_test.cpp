// The product root: construction, the task gate and its staleness rules, the completion routine
// by outcome, and a free board entered through the gate into a class window of its own.
#include <atomic>
#include <future>
#include <thread>

#include "core/base/uuid.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/product/device_id.hpp"
#include "desktop/product/works.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// One word per input, in the order e-mail, code, password, service address, so a comparison with
// four equal words fails at the position of an input that was locked or freed differently from the
// rest.
std::vector<std::string> sign_in_inputs_editable(ProductFixture& f, const ProductRoot& r,
                                                 gui::App& app) {
  (void)f;
  std::vector<std::string> out;
  for (auto* input : {&r.email, &r.code_input, &r.password, &r.service_address_input})
    out.push_back(app.read(*input).is_enabled() ? "editable" : "read-only");
  return out;
}

class ProductRootTest : public ProductFixture {};

// The roots are made without a window, so what is seen here comes from the arguments alone.
// Without options a root connects and gives classes their own window; "--verbose" still connects
// but keeps classes inside; the two smoke options do neither.
TEST_F(ProductRootTest, ConstructionConnectsOnlyWithoutACheckAndKeepsClassesInsideWithOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool connects, own_window;
  };
  const Case cases[] = {{{"peluclass"}, true, true},
                        {{"peluclass", "--product-ui-smoke"}, false, false},
                        {{"peluclass", "--login-ui-smoke"}, false, false},
                        {{"peluclass", "--verbose"}, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    gui::Entity<ProductRoot> made =
        app.new_entity<ProductRoot>([&](Cx& cx) { return ProductRoot::make(c.arguments, cx); });
    // Lets a connect begun during construction run to its end, so the client below is judged by
    // the finished attempt and not by one still under way.
    ASSERT_TRUE(app.run_until_idle());
    const ProductRoot& r = app.read(made);
    EXPECT_EQ(r.class_in_own_window, c.own_window);
    EXPECT_EQ(r.connects_at_start, c.connects);
    EXPECT_EQ(r.client.has_value(), c.connects) << r.status;
    // A generation counts accepted tasks: 1 is the connect itself, 0 shows that construction put
    // nothing through the gate.
    EXPECT_EQ(r.task_generation, c.connects ? 1u : 0u);
    // SetUp puts the local service's address into WEXA_CLASSROOM_URL before the root is made; the
    // input shows it whether or not the root connects.
    EXPECT_EQ(app.read(r.service_address_input).text(), service.address());
    EXPECT_EQ(app.read(r.studio_region_input).text(), "nz");
    EXPECT_TRUE(app.read(r.password).hides_text());
    EXPECT_TRUE(base::Uuid::parse_canonical(r.device_id));
  }
  // The device id of the first run is kept in the data folder for the next.
  gui::Entity<ProductRoot> again = app.new_entity<ProductRoot>([&](Cx& cx) {
    return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
  });
  // The folder is the one OwnHome set as XDG_DATA_HOME. The new root and a direct read of that
  // folder must agree, which they would not if a run made an id without storing it.
  EXPECT_EQ(app.read(again).device_id,
            read_or_create_device_id(home.folder / ".local/share" / "Wexa Classroom"));
}

TEST_F(ProductRootTest, ConnectShowsProgressThenTheServiceAndEndsBusy) {
  open();
  // A slow configuration answer keeps the task running while the window draws.
  service.set_fault({{"path", "/v1/auth/config"}, {"delayMs", 400}, {"times", 1}});
  // The checks up to the dump come before any run of the app's loop, so they see what connect sets
  // at once in its own call: the busy flag, the progress text, the generation and the locked
  // inputs.
  with_root([](ProductRoot& r, Cx& cx) { r.connect(cx); });
  EXPECT_TRUE(state().busy);
  EXPECT_EQ(state().status, "正在连接课堂服务…");
  EXPECT_EQ(state().task_generation, 1u);
  EXPECT_EQ(sign_in_inputs_editable(*this, state(), app),
            (std::vector<std::string>(4, "read-only")));
  // Draws without settling first: settling would wait for the delayed answer, and the progress
  // text would be gone from the frame.
  driver->draw();
  EXPECT_NE(driver->dump().find("正在连接课堂服务…"), std::string::npos);
  settle();
  ASSERT_TRUE(state().client) << state().status;
  EXPECT_TRUE(state().config && state().config->development_only);
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().status, "");
  EXPECT_FALSE(state().signed_in());
  EXPECT_EQ(sign_in_inputs_editable(*this, state(), app),
            (std::vector<std::string>(4, "editable")));
  // Both reloads are asked for although nobody is signed in yet. Reading the list also takes it,
  // so the entries do not turn up in a later comparison.
  EXPECT_EQ(follow_ups(), (std::vector<std::string>{"refresh_studio_data", "load_sidebar_menu"}));
  // Signed out, the window shows the sign-in page with the service's development identities.
  const std::string dump = driver->dump();
  for (const char* id : {"login-page", "auth-card", "auth-dev-teacher", "auth-dev-student"})
    EXPECT_NE(dump.find(std::string("#") + id), std::string::npos) << id;
  // Signed in, the product view: the sidebar with the user, the header, the home page.
  sign_in("teacher");
  // sign_in connects once more before the login. The delay was set for one answer, so this second
  // connect is not held up by it.
  const std::string signed_in = driver->dump();
  for (const char* id : {"product-view", "sidebar", "sidebar-user", "product-header", "home-page"})
    EXPECT_NE(signed_in.find(std::string("#") + id), std::string::npos) << id;
  EXPECT_NE(signed_in.find(state().user()->display_name), std::string::npos);
}

TEST_F(ProductRootTest, ARefusedAddressEndsWithTheCoresTextAndKeepsTheTypedAddress) {
  open();
  // Relies on nothing listening on port 9 of the loopback address, so the connection is refused by
  // the machine itself and needs no outside network.
  const std::string closed = "http://127.0.0.1:9/";
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(r.service_address_input,
              [&](TextInput& t, TextInput::Cx& c) { t.set_text(closed, c); });
    r.connect(cx);
  });
  settle();
  EXPECT_FALSE(state().busy);
  EXPECT_FALSE(state().client);
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(state().status, "无法连接课堂服务，请检查服务地址和网络");
  EXPECT_EQ(app.read(state().service_address_input).text(), closed);
  // A failed connect asks for no reload; compare the successful connect, which leaves two
  // follow-ups.
  EXPECT_TRUE(follow_ups().empty());
}

TEST_F(ProductRootTest, TheGateRunsOneTaskAndAppliesOnlyTheNewestResult) {
  open();
  auto runs = std::make_shared<std::atomic<int>>(0);
  // Wraps a ready result in a work that counts its runs. The counter is atomic and shared because
  // the work runs on a pool thread while the test reads the count from its own.
  auto counted = [runs](ProductTaskResult result) {
    return [runs, result = std::move(result)] {
      ++*runs;
      return result;
    };
  };
  // Accepted: busy, progress, a generation more.
  with_root([&](ProductRoot& r, Cx& cx) {
    // Both starts sit in one update, so the first task's result cannot be applied between them and
    // the second surely meets a busy root.
    r.run_task("正在保存…", counted(std::unexpected(std::string("第一次失败"))), cx);
    EXPECT_EQ(r.task_generation, 1u);
    // A start while busy is dropped whole.
    r.run_task("正在加载课程…", counted(SignedOut{}), cx);
    EXPECT_EQ(r.task_generation, 1u);
    EXPECT_EQ(r.status, "正在保存…");
  });
  settle();
  // One run, not two: the second start was neither run nor kept for later, and the text that
  // remains is the first task's failure.
  EXPECT_EQ(runs->load(), 1);
  EXPECT_EQ(state().status, "第一次失败");
  EXPECT_TRUE(state().status_is_error);

  // Superseded (as a cancel does): the late result changes nothing and draws nothing.
  with_root([&](ProductRoot& r, Cx& cx) {
    // The first task was generation 1, so this one is 2, and the increment by hand makes the
    // root's 3. The result of 2 then no longer matches and counts as late, even though busy is
    // already false.
    r.run_task("正在退出…", counted(SignedOut{}), cx);
    ++r.task_generation;
    r.busy = false;
    r.status = "已取消";
  });
  // Spends the redraw owed to the update above, so a frame counted after this point could come
  // only from the late result.
  driver->draw();
  auto frames = [&] {
    return app.update_window(window, [](gui::Window& w, gui::App&) { return w.frame_count(); })
        .value_or(0);
  };
  const std::uint64_t renders = state().render_count;
  const auto drawn = frames();
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_EQ(frames(), drawn);  // no redraw was asked for
  // The superseded work still ran to its end; what is dropped is its result, not the work.
  EXPECT_EQ(runs->load(), 2);
  EXPECT_EQ(state().status, "已取消");
  EXPECT_EQ(state().render_count, renders);
  // Clearing busy by hand does not free the inputs, and the late result does not either. They stay
  // locked until the next accepted task completes, as the end of this case shows.
  EXPECT_EQ(sign_in_inputs_editable(*this, state(), app),
            (std::vector<std::string>(4, "read-only")));

  // A failure while the join form is open goes to the form; the error flag stays as it was.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.join_form = JoinForm{};
    // The earlier failure had set this flag. It starts false here, so that a failure sent to the
    // form and wrongly marked as the window's own error would show.
    r.status_is_error = false;
    r.run_task("正在进入课堂…", counted(std::unexpected(std::string("课堂不存在"))), cx);
  });
  settle();
  EXPECT_EQ(state().join_form->notice, "课堂不存在");
  // The progress text goes away as well, although the failure text went to the form and not to the
  // status.
  EXPECT_EQ(state().status, "");
  EXPECT_FALSE(state().status_is_error);
  EXPECT_EQ(sign_in_inputs_editable(*this, state(), app),
            (std::vector<std::string>(4, "editable")));
}

// The work starts on the pool as the task is accepted, not on a later turn of the UI thread:
// the busy frame is drawn while it runs, not before it.
TEST_F(ProductRootTest, TheWorkStartsWithoutWaitingForTheUiThread) {
  open();
  // A promise cannot be copied, so the work holds it through a shared pointer, which also keeps it
  // alive for as long as the work needs it.
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> began = started->get_future();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.run_task(
        "正在退出…",
        [started] {
          started->set_value();
          return ProductTaskResult(SignedOut{});
        },
        cx);
  });
  // No turn of the UI thread in between.
  EXPECT_EQ(began.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The future proves only that the work began. The outcome is applied on the UI thread, so the
  // status is read after the loop has run.
  settle();
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().status, "已退出登录");
}

TEST_F(ProductRootTest, AResultAfterTheRootIsGoneIsDropped) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  {
    // The test's one handle to this root ends with the block, right after the start, so the result
    // comes back to a root that nothing here keeps alive.
    gui::Entity<ProductRoot> gone = app.new_entity<ProductRoot>([&](Cx& cx) {
      return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
    });
    app.update(gone, [&](ProductRoot& r, Cx& cx) {
      r.run_task(
          "正在保存…",
          [runs] {
            ++*runs;
            return ProductTaskResult(SignedOut{});
          },
          cx);
    });
  }
  ASSERT_TRUE(app.run_until_idle());
  // The work itself is not cancelled by the root's end: it runs once, and its result finds nobody
  // to apply it to.
  EXPECT_EQ(runs->load(), 1);
}

TEST_F(ProductRootTest, TheRoutineAppliesEachOutcome) {
  open();
  sign_in("teacher");
  // A copy, since the outcomes below replace or clear the root's data while later ones still need
  // a full account.
  const control::AccountData signed_in = *state().data;
  auto fill = [&](ProductRoot& r, Cx& cx) {
    for (auto* input : {&r.email, &r.code_input, &r.password, &r.password_confirm})
      cx.update(*input, [](TextInput& t, TextInput::Cx& c) { t.set_text("typed", c); });
  };
  // One digit per input in the order e-mail, code, password, confirmation: "1" where text is still
  // there, "0" where it was emptied. After an account loads, "1011" means that the code alone was
  // cleared.
  auto emptied = [&] {
    std::string out;
    const ProductRoot& r = state();
    for (auto* input : {&r.email, &r.code_input, &r.password, &r.password_confirm})
      out += app.read(*input).text().empty() ? "0" : "1";
    return out;
  };
  // Puts the same leftovers in place before an outcome: typed inputs, a lesson being edited and an
  // error field. Whatever is missing afterwards was cleared by the routine and not by an earlier
  // case.
  auto apply = [&](ProductTaskOutcome outcome) {
    with_root([&](ProductRoot& r, Cx& cx) {
      fill(r, cx);
      courses::change(cx, r.courses_page,
                      [&](courses::CoursesPage& p) { p.editing_lesson = control::Lesson{}; });
      r.status_field = LoginField::Code;
      r.run_task(
          "…", [outcome] { return ProductTaskResult(outcome); }, cx);
    });
    settle();
  };
  struct Case {
    const char* name;
    ProductTaskOutcome outcome;
    const char* kept_inputs;  // e-mail, code, password, confirmation
    const char* status;
    std::vector<std::string> follow_ups;
  };
  // Measured on the app's manual clock, which moves only when advanced, so the wait can be
  // compared to the second.
  const gui::TimePoint later = app.foreground().now() + std::chrono::seconds(60);
  const Case cases[] = {
      {"account",
       AccountLoaded{signed_in},
       "1011",
       "",
       {"refresh_studio_data", "load_sidebar_menu"}},
      {"invited",
       InvitationSent{signed_in, "kid@example.com"},
       "1111",
       "邀请已发送，等待对方同意",
       {"refresh_studio_data"}},
      {"password", PasswordSet{}, "1100", "密码已设置，其他设备的登录已失效。", {}},
      {"code",
       CodeSent{"kid@example.com", std::string(43, 'c'), later},
       "1111",
       "验证码已发送，10 分钟内有效；请同时检查垃圾邮件。",
       {}},
      {"signed out", SignedOut{}, "1000", "已退出登录", {"refresh_studio_data"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apply(c.outcome);
    EXPECT_EQ(emptied(), c.kept_inputs);
    EXPECT_EQ(state().status, c.status);
    EXPECT_FALSE(state().busy);
    // Taking the list empties it, so a case is compared with its own follow-ups and not with those
    // of the case before.
    EXPECT_EQ(follow_ups(), c.follow_ups);
  }
  // What the account and code outcomes leave besides the inputs.
  apply(CodeSent{"kid@example.com", std::string(43, 'c'), later});
  EXPECT_EQ(state().email_challenge->email, "kid@example.com");
  EXPECT_EQ(state().code_resend_at, later);
  EXPECT_EQ(with_root([](ProductRoot& r, Cx& cx) { return r.resend_wait_seconds(cx); }), 60u);
  driver->advance(std::chrono::milliseconds(59'500));
  // 60 s less 59.5 s leaves half a second, which counts as 1: the wait is rounded up, so it does
  // not read 0 before the time has come.
  EXPECT_EQ(with_root([](ProductRoot& r, Cx& cx) { return r.resend_wait_seconds(cx); }), 1u);
  apply(AccountLoaded{signed_in});
  EXPECT_FALSE(state().email_challenge);
  EXPECT_FALSE(state().status_field);
  EXPECT_FALSE(courses_page().editing_lesson);
  EXPECT_EQ(state().invitation_notice, std::nullopt);
  apply(InvitationSent{signed_in, "kid@example.com"});
  EXPECT_EQ(state().invitation_notice, "kid@example.com");
  // Signing out right after an invitation shows that the notice, the resend time and the route do
  // not survive into the next sign-in.
  apply(SignedOut{});
  EXPECT_FALSE(state().signed_in());
  EXPECT_FALSE(state().invitation_notice);
  EXPECT_FALSE(state().code_resend_at);
  EXPECT_EQ(state().route, ProductRoute{});
  follow_ups();
}

// Exactly one recording is opened at once and leaves no list; none or several give a list, which
// may be empty. The outcome is handed in ready-made here, so no service answer is involved.
TEST_F(ProductRootTest, RecordingsOpenTheOnlyOneAndListAnyOtherNumber) {
  open();
  const Json one = Json::parse(R"({"recordingId": "r1", "url": "https://files.test/r1.mp4"})");
  const Json without_url = Json::parse(R"({"recordingId": "r2"})");
  struct Case {
    std::vector<Json> recordings;
    std::vector<std::string> follow_ups;
    bool listed;
  };
  const Case cases[] = {{{}, {}, true},
                        {{one}, {"open_recording r1 https://files.test/r1.mp4"}, false},
                        {{without_url}, {"open_recording r2 (none)"}, false},
                        {{one, without_url}, {}, true}};
  for (const Case& c : cases) {
    with_root([&](ProductRoot& r, Cx& cx) {
      courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
        // A list of another lesson is already there, so the routine must either replace it or
        // remove it. Were it left alone, the id "old" or its mere presence would fail the checks
        // below.
        p.lesson_recordings = LessonRecordings{"old", {}};
      });
      r.run_task(
          "正在读取录像…",
          [c] {
            return ProductTaskResult(Recordings{"lesson-1", c.recordings});
          },
          cx);
    });
    settle();
    EXPECT_EQ(follow_ups(), c.follow_ups);
    // Stops the case on a mismatch, because the list is dereferenced right after.
    ASSERT_EQ(courses_page().lesson_recordings.has_value(), c.listed);
    if (c.listed) {
      EXPECT_EQ(courses_page().lesson_recordings->lesson_id, "lesson-1");
      EXPECT_EQ(courses_page().lesson_recordings->recordings, c.recordings);
    }
  }
}

// The same rule as for ready-made outcomes, now with the service's answer read by recordings_work.
// The first case leaves an empty list behind, so the second also shows that opening the only
// recording removes a list already kept.
TEST_F(ProductRootTest, TheServicesRecordingsReachTheRoutineThroughTheGate) {
  open();
  sign_in("teacher");
  const std::string lesson = "9e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b";
  const Json one = {{"recordingId", "r1"}, {"url", "https://files.test/r1.mp4"}};
  const Json no_url = {{"recordingId", "r2"}};
  struct Case {
    Json list;
    std::vector<std::string> follow_ups;
    std::size_t listed;  // recordings kept for the lesson row; npos: none kept
    const char* status = "";
  };
  // A single recording with neither a local file nor an address cannot be opened.
  const Case cases[] = {
      {Json::array(), {}, 0},
      {Json::array({one}), {"open_recording r1 https://files.test/r1.mp4"}, std::string::npos},
      {Json::array({no_url}),
       {"open_recording r2 (none)"},
       std::string::npos,
       "无法打开系统浏览器"},
      {Json::array({one, no_url}), {}, 2}};
  for (const Case& c : cases) {
    service.set_recording_switches({{"lessonRecordings", {{lesson, c.list}}}});
    with_root([&](ProductRoot& r, Cx& cx) {
      r.run_task(
          "正在读取录像…",
          [client = *r.client, studio = *r.tenant_id(), lesson] {
            return recordings_work(client, studio, lesson);
          },
          cx);
    });
    settle();
    // The recording with an address is handed to the fixture's opener, which accepts it, so the
    // status stays empty; the one without an address ends with the error text although reading the
    // list succeeded.
    EXPECT_EQ(state().status, c.status);
    EXPECT_EQ(follow_ups(), c.follow_ups);
    if (c.listed == std::string::npos) {
      EXPECT_FALSE(courses_page().lesson_recordings);
    } else {
      ASSERT_TRUE(courses_page().lesson_recordings);
      EXPECT_EQ(courses_page().lesson_recordings->lesson_id, lesson);
      EXPECT_EQ(courses_page().lesson_recordings->recordings.size(), c.listed);
    }
  }
  // Puts the switches back to empty, so these lists are not left on the service for a later case.
  service.set_recording_switches(Json::object());
}

// A lesson's recordings asked for by the courses page land only on that page while it shows:
// answered after a page switch or after the sign-in's pages were made anew, they change nothing.
TEST_F(ProductRootTest, ACoursePagesRecordingsAnsweredAfterItWentChangeNothing) {
  open();
  sign_in("teacher");
  const control::AccountData kept = *state().data;
  follow_ups();
  const std::string lesson = "9e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b";
  const Json one = {{"recordingId", "r1"}, {"url", "https://files.test/r1.mp4"}};
  const Json two = {{"recordingId", "r2"}, {"url", "https://files.test/r2.mp4"}};
  struct Case {
    const char* name;
    Json list;
    // A plain function pointer, so the lambdas capture nothing and the table can be static; the
    // root and the kept account reach them as arguments.
    void (*meanwhile)(ProductRoot&, const control::AccountData&, Cx&);
    bool lands;
  };
  static const Case kCases[] = {
      {"the page still shown", Json::array({one, two}),
       [](ProductRoot&, const control::AccountData&, Cx&) {}, true},
      {"another page shown", Json::array({one, two}),
       [](ProductRoot& r, const control::AccountData&, Cx&) {
         r.route = ProductRoute{ProductRoute::Page::Schedule, ""};
       },
       false},
      {"the only recording, another page shown", Json::array({one}),
       [](ProductRoot& r, const control::AccountData&, Cx&) {
         // With the course page showing, a single recording would be opened at once. Here even
         // that must not happen, which the empty follow-ups check.
         r.route = ProductRoute{ProductRoute::Page::Schedule, ""};
       },
       false},
      {"signed out, then the same account again", Json::array({one, two}),
       [](ProductRoot& r, const control::AccountData& again, Cx& cx) {
         // The pages are made anew twice, once signed out and once with the same account. Account
         // and studio end up equal, so only the identity of the page can tell the late answer from
         // a wanted one.
         r.data.reset();
         r.renew_pages(cx);
         r.data = again;
         r.renew_pages(cx);
       },
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    service.set_recording_switches({{"lessonRecordings", {{lesson, c.list}}}});
    gui::WeakEntity<courses::CoursesPage> asked;
    with_root([&](ProductRoot& r, Cx& cx) {
      r.route = ProductRoute{ProductRoute::Page::Course, "course-1"};
      courses::change(cx, r.courses_page,
                      [](courses::CoursesPage& p) { p.lesson_recordings.reset(); });
      // A weak handle, so that the test does not itself keep the old page alive after the pages
      // are renewed.
      asked = r.courses_page.downgrade();
      r.open_lesson_recordings(lesson, cx);
      ASSERT_TRUE(r.busy);
      // Runs in the same update as the request, so the change is in place before the answer can be
      // applied, however fast the service is.
      c.meanwhile(r, kept, cx);
    });
    settle();
    // A dropped answer still ends its task: were busy left set, the gate would refuse later
    // starts.
    EXPECT_FALSE(state().busy);
    EXPECT_EQ(state().status, "");
    EXPECT_EQ(follow_ups(), std::vector<std::string>{});
    EXPECT_EQ(courses_page().lesson_recordings.has_value(), c.lands);
    // If the old page is still alive somewhere, it must not have taken the list either. While it
    // is still the current page, the check above has covered it.
    if (auto old = asked.upgrade(); old && !(old == state().courses_page)) {
      EXPECT_FALSE(app.read(old).lesson_recordings);
    }
  }
  service.set_recording_switches(Json::object());
}

TEST_F(ProductRootTest, AKeptClassCodeIsEnteredAfterASignInAndDroppedWithoutOne) {
  open();
  sign_in("teacher");
  const control::AccountData signed_in = *state().data;
  for (const bool with_account : {true, false}) {
    events.clear();
    with_root([&](ProductRoot& r, Cx& cx) {
      // The first pass leaves a form with a notice open; without this reset the second could not
      // show that no form is opened without an account.
      r.join_form.reset();
      r.pending_quick_class = "ab12cd";
      std::optional<control::AccountData> account;
      if (with_account) account = signed_in;
      r.run_task(
          "…",
          [up = StartUp{*r.client, *r.config, std::move(account)}] {
            return ProductTaskResult(up);
          },
          cx);
    });
    settle();
    // The code is used up in both passes, so one dropped for want of an account cannot be entered
    // after a later sign-in.
    EXPECT_FALSE(state().pending_quick_class);
    EXPECT_EQ(follow_ups(), (std::vector<std::string>{"refresh_studio_data", "load_sidebar_menu"}));
    // Signed in: the form at the kept code and the entry with the account, whose refusal by the
    // service (no such class) shows in the form.
    ASSERT_EQ(state().join_form.has_value(), with_account);
    if (with_account) {
      EXPECT_EQ(state().join_form->code, "ab12cd");
      EXPECT_EQ(events,
                (std::vector<std::string>{R"(class-entering {"quickClass":true,"guest":false})"}));
      EXPECT_FALSE(state().join_form->notice.empty());
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

// A free board joined through the gate by the development teacher.
class ClassEntry : public ProductFixture {
 protected:
  // Opens, signs in and joins in that order, since the work needs the root's client and studio. A
  // given link is put on the joined outcome inside the work, so the completion routine receives it
  // together with the room.
  void enter(std::vector<std::string> arguments, std::optional<std::string> link = {}) {
    open(std::move(arguments));
    sign_in("teacher");
    with_root([&](ProductRoot& r, Cx& cx) {
      r.run_task(
          "正在打开自由白板…",
          [open = r.realtime_opener, client = *r.client, studio = *r.tenant_id(),
           device = r.device_id, link] {
            auto joined = free_board_work(open, client, studio, device);
            if (joined && link) std::get<RoomJoined>(*joined).class_link = link;
            return joined;
          },
          cx);
    });
    settle();
    ASSERT_TRUE(state().classroom) << state().status;
    EXPECT_EQ(state().status, "");
  }
  // Valid only while the root holds a classroom. Cases that look at the view after leaving keep a
  // handle of their own.
  const ClassView& view() { return app.read(*state().classroom); }
};

TEST_F(ClassEntry, InItsOwnWindowTheClassViewLeavesTheRoomOnce) {
  enter({"peluclass"});
  ASSERT_TRUE(state().class_window);
  EXPECT_TRUE(view().state.joined);
  EXPECT_EQ(view().state.role(), "teacher");
  EXPECT_FALSE(view().invite_link_copied);
  // Taken now, because the service is asked about this session after the view and its room are
  // gone.
  const std::string session = view().room.handle()->session_id;
  {
    gui::TestDriver class_driver(app, *state().class_window);
    class_driver.draw();
    const std::string dump = class_driver.dump();
    EXPECT_NE(dump.find("#room-view"), std::string::npos);
    EXPECT_NE(dump.find("自由白板"), std::string::npos);
    EXPECT_EQ(app.update_window(*state().class_window,
                                [](gui::Window& w, gui::App&) { return w.title(); })
                  .value_or(""),
              "自由白板 · PeluClass");
    // Keeps the view readable after the root lets go of it. It is reset at the end of the block,
    // since the leave counted below is sent once the last handle is gone.
    std::optional<gui::Entity<ClassView>> held = *state().classroom;
    EXPECT_TRUE(class_driver.click("back"));
    ASSERT_TRUE(app.run_until_idle());
    EXPECT_FALSE(app.read(*held).left) << "a free board asks before it is left";
    // The question has to be drawn before its button can be found and clicked.
    class_driver.draw();
    EXPECT_TRUE(class_driver.click("keep-board"));
    ASSERT_TRUE(app.run_until_idle());
    // A second leave changes nothing.
    app.update(*held, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
    ASSERT_TRUE(app.run_until_idle());
    EXPECT_TRUE(app.read(*held).left);
    held.reset();
  }
  // Then the account is loaded again.
  EXPECT_EQ(follow_ups(), (std::vector<std::string>{"on_class_left", "refresh_studio_data",
                                                    "load_sidebar_menu"}));
  // The class left closes its window and lets go of the class.
  EXPECT_FALSE(state().classroom);
  EXPECT_FALSE(state().class_window);
  // Runs what the release of the last handle has set going, before the service is asked.
  settle();
  // Once the class's last handle is gone its realtime client has sent the leave.
  EXPECT_EQ(service.realtime_service(session)["leaves"].get<int>(), 1);
}

TEST_F(ClassEntry, ClosingTheClassWindowLeavesTheClassRatherThanClosingOverIt) {
  enter({"peluclass"});
  ASSERT_TRUE(state().class_window);
  const gui::Entity<ClassView> held = *state().classroom;
  // Asks the window as a close from outside would. The answer is false: the window stays for now
  // and the class view takes over, closing it by way of the leave.
  const auto closes = app.update_window(
      *state().class_window, [](gui::Window& w, gui::App& a) { return w.ask_should_close(a); });
  ASSERT_TRUE(closes.has_value());
  EXPECT_FALSE(*closes);
  ASSERT_TRUE(app.run_until_idle());
  // A free board asks first, as its own leave button does; keeping the board then leaves.
  EXPECT_FALSE(app.read(held).left);
  EXPECT_TRUE(app.read(held).confirm_leave_free_board);
  // With false the board is kept, not cleared, and as the question is already showing this call
  // leaves.
  app.update(held, [](ClassView& v, ClassView::Cx& c) { v.end_or_leave(false, c); });
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_TRUE(app.read(held).left);
  // Then the account is loaded again.
  EXPECT_EQ(follow_ups(), (std::vector<std::string>{"on_class_left", "refresh_studio_data",
                                                    "load_sidebar_menu"}));
  EXPECT_FALSE(state().class_window);
}

// Clearing a free board closes its window as soon as the board's own document holds the end:
// the confirmation, which waits for peers that a class of one does not have, is not waited
// for. What was sent just before, and the end itself, still reach the service.
TEST_F(ClassEntry, AClearedFreeBoardClosesBeforeItsEndIsConfirmedAndKeepsWhatWasSent) {
  enter({"peluclass"});
  ASSERT_TRUE(state().class_window);
  const gui::Entity<ClassView> held = *state().classroom;
  const std::string session = view().room.handle()->session_id;
  // Notes the room's state at the moment it is left, as a later look could find the end confirmed.
  // An empty value means the view did not report leaving, which is different from false. The
  // subscription is stored here so that it lasts as long as the entity.
  struct Seen {
    std::optional<bool> unconfirmed;  // the room's end at the moment the view left
    gui::Subscription subscription;
  };
  const auto seen = app.new_entity<Seen>([&](gui::Context<Seen>& cx) {
    Seen s;
    s.subscription = cx.subscribe<room::RoomLeft>(
        held, [held](Seen& into, const room::RoomLeft&, gui::Context<Seen>& c) {
          into.unconfirmed = c.read(held).state.end_unconfirmed;
        });
    return s;
  });
  app.update(held, [](ClassView& v, ClassView::Cx& c) {
    c.update(v.chat_input, [](TextInput& t, TextInput::Cx& tc) { t.set_text("下课前的话", tc); });
    // Message and end go out in one update, with no turn of the loop between them, which is the
    // tightest order in which the message could be lost.
    v.send_chat(c);
    v.end_or_leave(true, c);
  });
  // Two clocks have to move: the real one for pool and network, 10 ms a round, and the manual one
  // for the app's timers, 50 ms a round. That allows about 20 s of app time in some 4 s of real
  // sleep.
  for (int i = 0; i < 400 && state().classroom; ++i) {
    (void)app.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app.advance_clock(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(state().classroom) << "the cleared free board closes";
  EXPECT_FALSE(state().class_window);
  // True means that the view left while its end was still unconfirmed, so the closing did not wait
  // for the confirmation.
  EXPECT_EQ(app.read(seen).unconfirmed, std::optional<bool>(true));
  // The checkpoint taken on leaving carries the message and the end.
  Json checkpoint;
  // The service learns of the leave after the window has closed, so it is polled for up to about
  // 10 s. The checkpoint is read anew in each round, so the one kept comes from the round that saw
  // the leave.
  for (int i = 0; i < 400; ++i) {
    checkpoint = service.realtime_service(session)["checkpoint"];
    if (service.realtime_service(session)["leaves"] == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(checkpoint.is_object()) << checkpoint.dump();
  EXPECT_EQ(checkpoint["session"]["status"], "ended");
  EXPECT_NE(checkpoint.dump().find("下课前的话"), std::string::npos) << checkpoint.dump();
}

TEST_F(ClassEntry, AClassLinkIsCopiedAndAClassWithoutAWindowStaysInside) {
  enter({"peluclass", "--verbose"}, "https://peluclass.com/j/?c=ab12cd");
  EXPECT_FALSE(state().class_window);
  EXPECT_TRUE(view().invite_link_copied);
  EXPECT_EQ(view().invite_link, "https://peluclass.com/j/?c=ab12cd");
  EXPECT_EQ(gui::read_from_clipboard()->text, "https://peluclass.com/j/?c=ab12cd");
  // The link shows in the members panel.
  app.update(*state().classroom, [](ClassView& v, ClassView::Cx& c) {
    // Set directly rather than by a click; the notify asks for the redraw that brings the panel
    // into the next frame.
    v.panel = room::SidePanel::Members;
    c.notify();
  });
  driver->draw();
  const std::string dump = driver->dump();
  EXPECT_NE(dump.find("#room-view"), std::string::npos);
  EXPECT_NE(dump.find("已复制"), std::string::npos);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  });
  settle();
}

TEST_F(ClassEntry, AClassWindowThatCannotBeMadeKeepsTheClassInside) {
  open({"peluclass"});
  // Replaced before the class is entered, since the opener is used when the joined room arrives.
  // An empty handle is its way of saying that no window was made.
  with_root([](ProductRoot& r, Cx&) {
    r.class_window_opener = [](gui::App&, const gui::Entity<ClassView>&, const std::string&) {
      return std::optional<gui::AnyWindowHandle>();
    };
  });
  sign_in("teacher");
  enter_free_board();
  // A fatal check inside enter_free_board returns only from that helper. Without this line the
  // case would go on and dereference a classroom that is not there.
  if (HasFatalFailure()) return;
  EXPECT_FALSE(state().class_window);
  EXPECT_FALSE(view().invite_link_copied);
  // This driver belongs to the product window, so finding the room here shows that the class is
  // drawn inside it.
  EXPECT_NE(driver->dump().find("#room-view"), std::string::npos);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  });
  settle();
}

}  // namespace
}  // namespace product::testing
