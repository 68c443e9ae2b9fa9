// The pages' handlers: signing out (a class open is left first), the studio switch, the refresh
// and upload snapshots, the recording rows, the sign-in card's small buttons, entering a listed
// lesson, the practice page, the members view and the timetable.
#include <time.h>

#include <ctime>

#include "desktop/product/works.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

class HandlersTest : public ProductFixture {
 protected:
  // Hides the fixture's method of the same name. Reading follow_ups() also empties the list, so
  // whatever entering the board recorded is dropped and a test sees just what its own steps cause.
  void enter_free_board() {
    ProductFixture::enter_free_board();
    follow_ups();
  }
};

TEST_F(HandlersTest, SigningOutLeavesAnOpenClassFirstAndClearsTheAccountAtOnce) {
  open();
  sign_in("teacher");
  enter_free_board();
  ASSERT_FALSE(state().class_window);  // inside the main window under a check option
  with_root([](ProductRoot& r, Cx& cx) {
    // Text is put into the password field so that the check after signing out can tell a cleared
    // field from one that was never filled.
    cx.update(r.password, [](TextInput& t, TextInput::Cx& c) { t.set_text("typed", c); });
    r.sign_out(cx);
    // Checked inside the same call, before any task has run: the account is gone at once, while
    // the status still says that signing out is under way.
    EXPECT_FALSE(r.signed_in());
    EXPECT_EQ(r.status, "正在退出…");
  });
  // Still before settle(): the class has already been told to leave although its view exists.
  // Afterwards on_class_left must be the first follow-up recorded.
  EXPECT_TRUE(app.read(*state().classroom).left);
  EXPECT_TRUE(app.read(state().password).text().empty());
  settle();
  EXPECT_EQ(follow_ups().front(), "on_class_left");
  EXPECT_EQ(state().status, "已退出登录");
  EXPECT_FALSE(state().status_is_error);
}

TEST_F(HandlersTest, NothingChangesWhileATaskRuns) {
  open();
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Account, ""};
    // Busy is set by hand, with no task behind it, so the test has to clear it itself as well.
    r.busy = true;
    r.switch_studio("5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11", cx);
    r.sign_out(cx);
    r.open_lesson_recordings("lesson", cx);
    r.select_login_method(true, cx);
    EXPECT_EQ(r.route.page, ProductRoute::Page::Account);
    EXPECT_TRUE(r.signed_in());
    EXPECT_FALSE(r.password_login);
    // The generation still has the value it had before the four calls, so none of them started a
    // task.
    EXPECT_EQ(r.task_generation, 2u);
    r.busy = false;
  });
  // Not busy: the switch goes home first, then reloads under the new studio.
  with_root([&](ProductRoot& r, Cx& cx) { r.switch_studio(service.tenant(), cx); });
  // The route and the status change within the call; the new studio's data is loaded during
  // settle().
  EXPECT_EQ(state().route.page, ProductRoute::Page::Home);
  EXPECT_EQ(state().status, "正在切换工作室…");
  settle();
  EXPECT_EQ(state().tenant_id(), service.tenant());
}

TEST_F(HandlersTest, RefreshSnapshotsByState) {
  open();
  // Disconnected and signed out: reconnects only while e-mail and password are both empty.
  struct Case {
    const char* email;
    const char* password;
    bool flag;
    bool connects;
  };
  // The first two cases have one field filled, the third has both empty but passes false, and only
  // the last meets both conditions and connects.
  for (const Case& c : {Case{"kid@", "", true, false}, Case{"", "x", true, false},
                        Case{"", "", false, false}, Case{"", "", true, true}}) {
    SCOPED_TRACE(std::string(c.email) + "/" + c.password + (c.flag ? " flag" : ""));
    with_root([&](ProductRoot& r, Cx& cx) {
      cx.update(r.email, [&](TextInput& t, TextInput::Cx& tc) { t.set_text(c.email, tc); });
      cx.update(r.password, [&](TextInput& t, TextInput::Cx& tc) { t.set_text(c.password, tc); });
      // No snapshot is returned even when a connection is started; the start shows in `busy`
      // alone.
      EXPECT_FALSE(r.refresh_snapshot(c.flag, cx));
      EXPECT_EQ(r.busy, c.connects);
    });
    // Lets the last case finish connecting, which is what gives the root the client that sign_in()
    // needs below.
    settle();
  }
  ASSERT_TRUE(state().client);
  sign_in("teacher");
  // The snapshot holds the user, the studio and the task generation as they are at the moment of
  // the call.
  auto snapshot = with_root([](ProductRoot& r, Cx& cx) { return r.refresh_snapshot(true, cx); });
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->user_id, state().user()->id);
  EXPECT_EQ(snapshot->studio, state().tenant_id());
  EXPECT_EQ(snapshot->generation, state().task_generation);
  const UploadSnapshot upload = app.read(root).upload_snapshot();
  EXPECT_TRUE(upload.client);
  EXPECT_EQ(upload.studio, state().tenant_id());
  EXPECT_EQ(upload.device_id, state().device_id);
  // A class shown inside the window takes no snapshot.
  enter_free_board();
  // The user is still signed in and the flag is true, so the open class alone is the reason for
  // the empty result.
  EXPECT_FALSE(with_root([](ProductRoot& r, Cx& cx) { return r.refresh_snapshot(true, cx); }));
}

TEST_F(HandlersTest, RecordingRowsAndTheCardsSmallButtons) {
  open();
  struct Row {
    Json row;
    const char* opened;
  };
  // A missing address is passed on as none. Values of the wrong type count as missing too: the
  // numbers 7 and 8 give an empty id, hence the two spaces, and no address.
  const Row rows[] = {
      {Json{{"recordingId", "r1"}, {"url", "https://v.example/r1"}},
       "open_recording r1 https://v.example/r1"},
      {Json{{"recordingId", "r2"}}, "open_recording r2 (none)"},
      {Json{{"recordingId", 7}, {"url", 8}}, "open_recording  (none)"},
  };
  for (const Row& r : rows) {
    with_root([&](ProductRoot& p, Cx& cx) { p.open_listed_recording(r.row, cx); });
    EXPECT_EQ(follow_ups(), (std::vector<std::string>{r.opened}));
  }
  // "忘记密码？": back to the code tab, the password emptied and masked, a plain hint.
  with_root([](ProductRoot& r, Cx& cx) {
    r.password_login = true;
    cx.update(r.password, [](TextInput& t, TextInput::Cx& c) { t.set_text("secret", c); });
  });
  // The tab was switched by writing the field, so a draw is needed before its buttons can be
  // clicked.
  driver->draw();
  // The password is made visible first; otherwise the later check that it is masked would pass
  // without anything having been done.
  ASSERT_TRUE(driver->click("auth-reveal"));
  EXPECT_TRUE(app.read(state().password).password_visible());
  ASSERT_TRUE(driver->click("auth-forgot"));
  EXPECT_FALSE(state().password_login);
  EXPECT_TRUE(app.read(state().password).text().empty());
  EXPECT_FALSE(app.read(state().password).password_visible());
  EXPECT_EQ(state().status, "使用验证码登录后，可在账号设置中重设密码。");
  EXPECT_FALSE(state().status_is_error);
  EXPECT_FALSE(state().status_field);
}

TEST_F(HandlersTest, OpenersLeadWhereTheirEntryPoints) {
  open();
  struct Alert {
    StudentAlert alert;
    const char* opened;
  };
  using K = StudentAlert::Kind;
  // The first three kinds open the same student but differ in the last number, and AssignReview
  // goes to the study page, which takes no number.
  const Alert alerts[] = {
      {{K::Review, "s1", ""}, "open_student s1 0"},
      {{K::Record, "s1", ""}, "open_student s1 5"},
      {{K::Lessons, "s1", ""}, "open_student s1 4"},
      {{K::AssignReview, "s1", ""}, "open_study_page s1"},
  };
  for (const Alert& a : alerts) {
    with_root([&](ProductRoot& r, Cx& cx) { r.open_student_alert(a.alert, cx); });
    EXPECT_EQ(follow_ups(), (std::vector<std::string>{a.opened}));
  }
  // The schedule kind opens its course's page; no student needed.
  with_root([&](ProductRoot& r, Cx& cx) { r.open_student_alert({K::Schedule, "", "c9"}, cx); });
  EXPECT_EQ(state().route, (ProductRoute{ProductRoute::Page::Course, "c9"}));
  // A family course: no lesson selected, its page, the user's own study data.
  with_root([](ProductRoot& r, Cx& cx) {
    // A lesson is selected beforehand so that its clearing can be seen.
    r.selected_lesson = "L";
    r.open_family_course("c2", cx);
  });
  EXPECT_FALSE(state().selected_lesson);
  EXPECT_EQ(state().route, (ProductRoute{ProductRoute::Page::Course, "c2"}));
  // A homework page on the website, or the address builder's error in the status line; a
  // website page needs a signed-in studio.
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  // The website address is valid here, so the missing sign-in is what keeps the page from opening.
  with_root([](ProductRoot& r, Cx& cx) { r.open_homework_page("h1", cx); });
  EXPECT_FALSE(state().site_page);
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Course, "c2"};
    r.open_homework_page("h1", cx);
  });
  ASSERT_TRUE(state().site_page);
  EXPECT_EQ(state().route.page, ProductRoute::Page::Site);
  const std::string site = app.read(*state().site_page).address;
  EXPECT_TRUE(site.starts_with("https://peluclass.com/")) << site;
  EXPECT_NE(site.find("h1"), std::string::npos) << site;
  ::setenv("WEXA_WEBSITE_URL", "not an address", 1);
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Course, "c2"};
    // The page opened above is removed first, since a leftover one would hide that the bad address
    // opened nothing.
    r.site_page.reset();
    r.open_homework_page("h1", cx);
  });
  EXPECT_FALSE(state().site_page);
  EXPECT_TRUE(state().status_is_error);
  EXPECT_FALSE(state().status.empty());
  ::unsetenv("WEXA_WEBSITE_URL");
  // While busy none of them opens anything.
  with_root([](ProductRoot& r, Cx& cx) {
    r.busy = true;
    r.open_student_alert({StudentAlert::Kind::Schedule, "", "c9"}, cx);
    r.open_homework_page("h1", cx);
    r.open_family_course("c3", cx);
    r.busy = false;
  });
  EXPECT_TRUE(follow_ups().empty());
  // Still "c2": neither the alert's "c9" nor the family course "c3" changed the route while busy.
  EXPECT_EQ(state().route.id, "c2");
}

TEST_F(HandlersTest, AnsweringAnInvitation) {
  open();
  sign_in("teacher");
  model::service::PendingInvitation invitation;
  // The service does not know this id. The test looks at the status, the page and the request
  // sent, not at whether the answer succeeds.
  invitation.id = "no-such-invitation";
  invitation.tenant_id = service.tenant();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Account, ""};
    r.respond_to_invitation(invitation, false, cx);
    EXPECT_EQ(r.status, "正在拒绝邀请…");
    EXPECT_EQ(r.route.page, ProductRoute::Page::Account);
  });
  // The decline has to finish first, because an answer given while a task runs is ignored.
  settle();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.respond_to_invitation(invitation, true, cx);
    EXPECT_EQ(r.status, "正在加入课程…");
    // Accepting goes to the home page at once, before the service has replied, whereas declining
    // left the account page in place.
    EXPECT_EQ(r.route.page, ProductRoute::Page::Home);
  });
  settle();
  const auto accepts =
      service.requests_to("/v1/tenants/" + service.tenant() + "/invitations/accept");
  ASSERT_EQ(accepts.size(), 1u);
  EXPECT_NE(accepts[0]["body"].get<std::string>().find("no-such-invitation"), std::string::npos);
}

TEST_F(HandlersTest, AListedLessonIsEnteredAsItsTeacherOnlyByTheUserWhoTeachesIt) {
  open();
  sign_in("teacher");
  service.seed_studio(0, 2);  // nothing prepared: only a teacher's entry stops to ask
  control::Lesson lesson;
  // A failed ASSERT inside make_lesson() only returns from that helper; this wrapper ends the test
  // as well, so it does not go on with an empty lesson.
  ASSERT_NO_FATAL_FAILURE(make_lesson(lesson));
  // The text stops right before the value of "teacher"; the final check completes it with "true}"
  // or "false}".
  const std::string entering = R"(class-entering {"lessonId":")" + lesson.id + R"(","teacher":)";

  // While a task runs nothing is entered.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.busy = true;
    r.enter_listed_lesson({lesson, true}, cx);
    r.busy = false;
  });
  EXPECT_TRUE(events.empty());
  // The teacher's entry checks the preparation and stops to ask.
  with_root([&](ProductRoot& r, Cx& cx) { r.enter_listed_lesson({lesson, true}, cx); });
  settle();
  EXPECT_TRUE(state().pending_lesson_entry) << state().status;
  EXPECT_FALSE(state().classroom);
  // A pupil's entry is not checked; it waits for the teacher to open the class.
  with_root([&](ProductRoot& r, Cx& cx) {
    // The question left by the teacher's entry is removed, so that one found afterwards could only
    // come from the pupil's.
    r.pending_lesson_entry.reset();
    r.enter_listed_lesson({lesson, false}, cx);
  });
  settle();
  EXPECT_FALSE(state().pending_lesson_entry);
  EXPECT_FALSE(state().classroom);
  EXPECT_EQ(state().status, "老师尚未开启课堂，请稍后再进入");
  // Both entries are recorded in order although neither opened a class, and the one tried while
  // busy is missing.
  EXPECT_EQ(events, (std::vector<std::string>{entering + "true}", entering + "false}"}));
}

TEST_F(HandlersTest, ThePracticePageOpensOnTheWebsiteOrReportsItsAddress) {
  open();
  sign_in("teacher");
  struct Case {
    const char* base;
    std::optional<std::string> bank;
    const char* address;  // none: the status line shows `failure`
    const char* failure;
  };
  // The student "s&1" becomes "s%261", so its "&" cannot end the parameter, and the space in "b 1"
  // becomes "+". Without a bank the parameter is left out altogether. A plain http base is refused
  // with a message.
  const Case cases[] = {
      {"https://peluclass.com/", "b 1", "https://peluclass.com/study/learn/?student=s%261&bank=b+1",
       ""},
      {"https://peluclass.com/", std::nullopt, "https://peluclass.com/study/learn/?student=s%261",
       ""},
      {"http://site.example/", "b", nullptr, "远程服务必须使用 HTTPS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ::setenv("WEXA_WEBSITE_URL", c.base, 1);
    with_root([&](ProductRoot& r, Cx& cx) {
      // Everything the checks look at is reset for each case, so that a page, route or message
      // from the case before cannot pass for a result.
      r.route = ProductRoute{ProductRoute::Page::Record, ""};
      r.site_page.reset();
      r.status.clear();
      r.status_is_error = false;
      r.open_practice_page("s&1", c.bank, cx);
    });
    if (c.address) {
      ASSERT_TRUE(state().site_page);
      EXPECT_EQ(app.read(*state().site_page).address, c.address);
      EXPECT_EQ(state().route.page, ProductRoute::Page::Site);
      // The page the user came from is kept as the place to go back to.
      EXPECT_EQ(state().site_return_route.page, ProductRoute::Page::Record);
    } else {
      EXPECT_FALSE(state().site_page);
      EXPECT_EQ(state().route.page, ProductRoute::Page::Record);
      EXPECT_TRUE(state().status_is_error);
      EXPECT_EQ(state().status, c.failure);
    }
  }
  // Whatever built the address, only the website's own origin is opened: it gets the token.
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  // They differ from the website in host, scheme, port, and a host name that merely begins with
  // the right one. The last would pass a comparison of the leading text, so the whole origin has
  // to be compared.
  for (const char* address :
       {"https://evil.example/study/learn/", "http://peluclass.com/study/",
        "https://peluclass.com:8443/study/", "https://peluclass.com.evil.example/"}) {
    with_root([&](ProductRoot& r, Cx& cx) {
      r.route = ProductRoute{ProductRoute::Page::Record, ""};
      r.site_page.reset();
      r.status.clear();
      r.open_site_page(*base::Url::parse(address), std::nullopt, cx);
    });
    EXPECT_FALSE(state().site_page) << address;
    EXPECT_EQ(state().route.page, ProductRoute::Page::Record) << address;
    EXPECT_EQ(state().status, "网页地址无效") << address;
  }
  ::unsetenv("WEXA_WEBSITE_URL");
}

TEST_F(HandlersTest, TheMembersViewNeedsAStudioAndClosesItself) {
  open();
  control::Course course;
  course.id = "c1";
  course.title = "初级中文";
  // Unconnected: the course is dropped.
  with_root([&](ProductRoot& r, Cx& cx) { r.open_members_view(course, cx); });
  EXPECT_FALSE(state().members);
  sign_in("teacher");
  with_root([&](ProductRoot& r, Cx& cx) { r.open_members_view(course, cx); });
  ASSERT_TRUE(state().members);
  // This reference belongs to the first view, so it is read before the second course replaces that
  // view.
  const workspace::members::MembersView& view = app.read(*state().members);
  EXPECT_EQ(view.course_id, "c1");
  EXPECT_EQ(view.course_title, "初级中文");
  EXPECT_EQ(view.tenant_id, service.tenant());
  // A second course replaces the first; its close takes the view away.
  course.id = "c2";
  with_root([&](ProductRoot& r, Cx& cx) { r.open_members_view(course, cx); });
  // A copy of the handle, because closing empties the root's own. The event is then emitted
  // directly, without a click on the back button, and the root must react to it by the end of
  // settle().
  const gui::Entity<workspace::members::MembersView> second = *state().members;
  EXPECT_EQ(app.read(second).course_id, "c2");
  app.update(second, [](workspace::members::MembersView&, workspace::members::MembersView::Cx& c) {
    c.emit(workspace::members::BackToCourse{});
  });
  settle();
  EXPECT_FALSE(state().members);
}

TEST_F(HandlersTest, TheTimetableOpensAtTheFirstOfThisMonthEvenWhileBusy) {
  open();
  with_root([](ProductRoot& r, Cx& cx) {
    // Unlike the openers tested above, this one is not held back by a running task: it only
    // changes the month, the selection and the route.
    r.busy = true;
    r.selected_lesson = "L";
    r.open_schedule_this_month(cx);
    r.busy = false;
  });
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::chrono::year_month_day month = state().calendar_month;
  // tm_year counts from 1900 and tm_mon from 0: in March 2026 they hold 126 and 2. The expected
  // month is taken from the real clock in the local zone.
  EXPECT_EQ(static_cast<int>(month.year()), local.tm_year + 1900);
  EXPECT_EQ(static_cast<unsigned>(month.month()), static_cast<unsigned>(local.tm_mon + 1));
  EXPECT_EQ(static_cast<unsigned>(month.day()), 1u);
  EXPECT_FALSE(state().selected_lesson);
  EXPECT_EQ(state().route.page, ProductRoute::Page::Schedule);
}

}  // namespace
}  // namespace product::testing
