// A course's members view in a real offscreen window against the local classroom service: the
// first load over pages, the counts and the filter, removal and restore through the confirmation
// card, invitations, one operation at a time, failures, and a view dropped mid-request.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/base/clock.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/workspace/members/member_row.hpp"
#include "desktop/workspace/members/members_view.hpp"
#include "local_service.hpp"

namespace workspace::members {
namespace {

using testing_support::LocalService;
using Json = nlohmann::ordered_json;

Json member(const std::string& id, const char* role, const char* status, const char* name,
            bool available = true, const char* version = "1") {
  return Json{
      {"enrollment", {{"userId", id}, {"role", role}, {"status", status}, {"version", version}}},
      {"displayName", name},
      {"accountAvailable", available}};
}

// Every kind of row the filter and the counts tell apart.
Json mixed_course() {
  return Json::array(
      {member("t-1", "teacher", "active", "王老师"), member("s-1", "student", "active", "小明"),
       member("s-2", "student", "removed", "小红"),
       member("s-3", "student", "removed", "小刚", false),
       member("s-4", "student", "pending", "小丽"), member("t-2", "teacher", "removed", "李老师"),
       member("s-5", "student", "active", "小华", false)});
}

struct BackSeen {
  int count = 0;
  gui::Subscription subscription;
};

class MembersScreen : public ::testing::Test {
 protected:
  MembersScreen() {
    app.set_assets(::app::assets());
    service.reset();
    client.emplace(*control::ControlClient::create(
        service.address(), control::ClientOptions{.agent = {.timeout_ms = 1000}, .clock = &clock}));
    if (!control::dev_login(*client, "teacher")) throw std::runtime_error("no teacher login");
    // A course the service made, so that it takes invitations to it.
    auto made = client->request<control::Json>(
        "POST", "v1/tenants/" + service.tenant() + "/courses",
        control::Json{{"title", "初级中文 A 班"}, {"teacherIds", control::Json::array()}});
    if (!made) throw std::runtime_error(made.error());
    course = (*made)["id"].get<std::string>();
    service.reset();
  }
  void TearDown() override {
    driver.reset();
    if (handle) app.close_window(*handle);
    app.run_until_idle();
    service.clear_faults();
  }
  void open(std::string tenant = {}) {
    if (tenant.empty()) tenant = service.tenant();
    gui::WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<MembersView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<MembersView>([&](MembersView::Cx& cx) {
        return MembersView::make(*client, tenant, course, "初级中文 A 班", cx);
      });
      return *view;
    });
    back = app.new_entity<BackSeen>([&](gui::Context<BackSeen>& cx) {
      BackSeen b;
      b.subscription = cx.subscribe<BackToCourse>(
          *view, [](BackSeen& s, const BackToCourse&, gui::Context<BackSeen>&) { ++s.count; });
      return b;
    });
    driver.emplace(app, *handle);
    driver->draw();
  }
  void settle() {
    ASSERT_TRUE(app.run_until_idle());
    driver->draw();
  }
  const MembersView& state() { return app.read(*view); }
  bool shown(const std::string& text) { return driver->dump().find(text) != std::string::npos; }
  bool has_id(const std::string& id) {
    const auto ids = driver->ids();
    return std::ranges::find(ids, id) != ids.end();
  }
  std::string path() const {
    return "/v1/tenants/" + service.tenant() + "/courses/" + course + "/enrollments";
  }
  std::vector<Json> calls(const std::string& to) { return service.requests_to(to); }
  // Closes the window; the view goes with it, whatever its task still waits for.
  void close_view() {
    const gui::WeakEntity<MembersView> weak = view->downgrade();
    driver.reset();
    app.close_window(*handle);
    handle.reset();
    view.reset();
    ASSERT_TRUE(app.run_until_idle());
    EXPECT_TRUE(weak.is_released());
  }
  void type_email(const std::string& text) {
    app.update(state().email_input,
               [&](input::TextInput& t, input::TextInput::Cx& c) { t.set_text(text, c); });
    driver->draw();
  }
  std::vector<std::string> listed_names() {
    std::vector<std::string> out;
    for (std::size_t i : listed_members(state().members, state().show_removed))
      out.push_back(state().members[i].display_name);
    return out;
  }

  LocalService& service = LocalService::get();
  base::ManualClock clock{1'800'000'000'000, 0};
  std::optional<control::ControlClient> client;
  std::string course;
  gui::App app{{.manual_clock = true}};
  std::optional<gui::WindowHandle<MembersView>> handle;
  std::optional<gui::Entity<MembersView>> view;
  gui::Entity<BackSeen> back;
  std::optional<gui::TestDriver> driver;
};

TEST_F(MembersScreen, OpensBusyThenListsEveryPageInTheServicesOrder) {
  Json six = Json::array();
  for (int i = 0; i < 6; ++i)
    six.push_back(member("s-" + std::to_string(i), "student", "active",
                         ("学生" + std::to_string(i)).c_str()));
  service.set_enrollments(course, six);
  // The service answers in pages of two.
  service.set_fault({{"path", path()}, {"delayMs", 800}, {"times", 1}});
  open();
  EXPECT_TRUE(state().busy);
  EXPECT_TRUE(shown("正在读取课程成员…"));
  EXPECT_TRUE(shown("0 位学生"));
  EXPECT_FALSE(shown("还没有在读学生"));
  // Dimmed and inert: going back and refreshing do nothing while the load runs.
  ASSERT_TRUE(driver->click("members-back"));
  ASSERT_TRUE(driver->click("members-refresh"));
  driver->draw();
  EXPECT_EQ(app.read(back).count, 0);
  settle();
  EXPECT_FALSE(state().busy);
  EXPECT_TRUE(state().loaded);
  EXPECT_TRUE(state().notice.empty());
  EXPECT_FALSE(shown("正在读取课程成员…"));
  EXPECT_EQ(calls(path()).size(), 3u);  // three pages, and no second load
  EXPECT_EQ(listed_names(),
            (std::vector<std::string>{"学生0", "学生1", "学生2", "学生3", "学生4", "学生5"}));
  EXPECT_TRUE(shown("6 位学生"));
  ASSERT_TRUE(driver->click("members-back"));
  driver->draw();
  EXPECT_EQ(app.read(back).count, 1);
}

TEST_F(MembersScreen, CountsFilterBadgesAndButtonsFollowRoleStatusAndAccount) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  EXPECT_EQ(state().students_in_course(), 2u);
  EXPECT_EQ(state().removed_students(), 2u);
  EXPECT_TRUE(shown("2 位学生"));
  EXPECT_TRUE(shown("已移除 2 位"));
  struct Case {
    bool show_removed;
    std::vector<std::string> names;
    std::vector<std::string> buttons;
    std::vector<std::string> no_buttons;
  };
  const Case cases[] = {
      {false, {"王老师", "小明", "小华"}, {"member-s-1", "member-s-5"}, {"member-t-1"}},
      {true,
       {"王老师", "小明", "小红", "小刚", "小丽", "李老师", "小华"},
       {"member-s-1", "member-s-2", "member-s-4", "member-s-5"},
       {"member-t-1", "member-t-2", "member-s-3"}},
  };
  for (const Case& c : cases) {
    if (state().show_removed != c.show_removed) {
      ASSERT_TRUE(driver->click("members-filter"));
    }
    driver->draw();
    EXPECT_EQ(listed_names(), c.names) << c.show_removed;
    for (const auto& id : c.buttons) EXPECT_TRUE(has_id(id)) << id;
    for (const auto& id : c.no_buttons) EXPECT_FALSE(has_id(id)) << id;
    EXPECT_TRUE(shown(c.show_removed ? "隐藏已移除" : "显示已移除"));
  }
  // The rows' own words: a removed teacher still reads "老师"; another status reads "学生".
  const std::pair<std::size_t, const char*> badges[] = {{0, "老师"},   {1, "学生"}, {2, "已移除"},
                                                        {3, "已移除"}, {4, "学生"}, {5, "老师"}};
  for (auto [at, badge] : badges) EXPECT_STREQ(member_badge(state().members[at]), badge) << at;
  EXPECT_TRUE(shown("恢复报名"));
  EXPECT_TRUE(shown("账号不可用"));
  EXPECT_FALSE(shown("还没有在读学生"));
}

TEST_F(MembersScreen, ATeachersOnlyCourseShowsTheEmptyTextAboveTheTeachers) {
  service.set_enrollments(course, Json::array({member("t-1", "teacher", "active", "王老师")}));
  open();
  settle();
  EXPECT_TRUE(shown("还没有在读学生。填写对方邮箱发送邀请，对方同意后加入课程。"));
  EXPECT_TRUE(shown("王老师"));
  EXPECT_TRUE(shown("0 位学生"));
}

TEST_F(MembersScreen, RemovalAndRestoreGoThroughTheCardAndSendTheVersionAsListed) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  ASSERT_TRUE(driver->click("member-s-1"));
  driver->draw();
  EXPECT_TRUE(shown("移除学生： 小明？"));
  EXPECT_TRUE(shown("学生将失去本课程访问权限；如正在上课，会退出当前课堂。"));
  // Another student's button replaces the card's member.
  ASSERT_TRUE(driver->click("member-s-5"));
  driver->draw();
  ASSERT_TRUE(state().pending_change);
  EXPECT_EQ(state().pending_change->enrollment.user_id, "s-5");
  EXPECT_FALSE(shown("移除学生： 小明？"));
  ASSERT_TRUE(driver->click("members-cancel"));
  driver->draw();
  EXPECT_FALSE(state().pending_change);
  EXPECT_FALSE(has_id("members-confirm"));

  ASSERT_TRUE(driver->click("member-s-1"));
  driver->draw();
  EXPECT_TRUE(shown("确认移除"));
  const std::size_t before = service.requests().size();
  service.set_fault({{"path", path()}, {"delayMs", 300}, {"times", 1}});
  ASSERT_TRUE(driver->click("members-confirm"));
  driver->draw();
  EXPECT_TRUE(state().busy);
  EXPECT_EQ(state().notice, "正在移除学生…");
  settle();
  const auto requests = service.requests();
  ASSERT_GT(requests.size(), before + 1);
  EXPECT_EQ(requests[before]["method"], "PUT");
  EXPECT_EQ(requests[before]["body"],
            R"({"userId":"s-1","role":"student","status":"removed","expectedVersion":"1"})");
  EXPECT_EQ(requests[before + 1]["method"], "GET");
  EXPECT_EQ(state().notice, "学生已移除，课堂访问已撤销");
  EXPECT_FALSE(state().notice_is_error);
  EXPECT_FALSE(state().pending_change);
  EXPECT_EQ(state().members[1].enrollment.status, "removed");
  EXPECT_EQ(state().members[1].enrollment.version, "2");
  EXPECT_TRUE(shown("已移除 3 位"));

  // And back: a restore of the removed student.
  ASSERT_TRUE(driver->click("members-filter"));
  driver->draw();
  ASSERT_TRUE(driver->click("member-s-1"));
  driver->draw();
  EXPECT_TRUE(shown("恢复报名： 小明？"));
  EXPECT_TRUE(shown("恢复后可参加后续课堂，已被移除的旧课堂不会恢复。"));
  const std::size_t again = service.requests().size();
  ASSERT_TRUE(driver->click("members-confirm"));
  settle();
  EXPECT_EQ(service.requests()[again]["body"],
            R"({"userId":"s-1","role":"student","status":"active","expectedVersion":"2"})");
  EXPECT_EQ(state().notice, "报名已恢复，可参加后续课堂");
  EXPECT_EQ(state().members[1].enrollment.status, "active");
}

TEST_F(MembersScreen, FailuresShowInTheNoticeAndKeepTheList) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  // A stale version: the service's text, the card closed, no reload.
  Json moved = mixed_course();
  moved[1]["enrollment"]["version"] = "9";
  service.set_enrollments(course, moved);
  ASSERT_TRUE(driver->click("member-s-1"));
  driver->draw();
  std::size_t before = calls(path()).size();
  ASSERT_TRUE(driver->click("members-confirm"));
  settle();
  EXPECT_EQ(state().notice, "数据已改变，请刷新后重试");
  EXPECT_TRUE(state().notice_is_error);
  EXPECT_FALSE(state().pending_change);
  EXPECT_EQ(calls(path()).size(), before + 1);  // the PUT only
  EXPECT_EQ(state().members[1].enrollment.status, "active");

  // The change goes through, the reload does not: the change's text leads the failure, so the
  // teacher does not make it again, and the old list stays.
  ASSERT_TRUE(driver->click("members-refresh"));
  settle();
  service.set_fault({{"path", path()}, {"status", 503}, {"skip", 1}, {"times", 1}});
  ASSERT_TRUE(driver->click("member-s-1"));
  driver->draw();
  ASSERT_TRUE(driver->click("members-confirm"));
  settle();
  EXPECT_TRUE(state().notice.starts_with("学生已移除，课堂访问已撤销；")) << state().notice;
  EXPECT_GT(state().notice.size(), std::string("学生已移除，课堂访问已撤销；").size());
  EXPECT_TRUE(state().notice_is_error);
  EXPECT_EQ(state().members[1].enrollment.status, "active");
  service.clear_faults();
  ASSERT_TRUE(driver->click("members-refresh"));
  settle();
  EXPECT_EQ(state().members[1].enrollment.status, "removed");
}

TEST_F(MembersScreen, InvitationsTrimTheAddressAndLeaveTheListAlone) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  const std::string invitations = "/v1/tenants/" + service.tenant() + "/invitations";
  type_email(" \u3000 \t");
  ASSERT_TRUE(driver->click("members-invite"));
  driver->draw();
  EXPECT_EQ(state().notice, "请先填写对方邮箱");
  EXPECT_TRUE(state().notice_is_error);
  EXPECT_FALSE(state().busy);
  EXPECT_TRUE(calls(invitations).empty());

  type_email("\u3000 newkid@pelu.test ");
  const std::size_t listed = calls(path()).size();
  service.set_fault({{"path", invitations}, {"delayMs", 300}, {"times", 1}});
  ASSERT_TRUE(driver->click("members-invite"));
  driver->draw();
  EXPECT_EQ(state().notice, "正在发送邀请…");
  settle();
  const auto posted = calls(invitations);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["body"], std::string(R"({"role":"student","courseId":")") + course +
                                   R"(","email":"newkid@pelu.test"})");
  EXPECT_EQ(state().notice, "邀请已发送，等待对方同意（48 小时内有效）");
  EXPECT_EQ(state().last_invited_email, "newkid@pelu.test");
  EXPECT_EQ(calls(path()).size(), listed);
  EXPECT_EQ(app.read(state().email_input).text(), "\u3000 newkid@pelu.test ");
  EXPECT_EQ(state().members.size(), mixed_course().size());
}

TEST_F(MembersScreen, OneOperationAtATimeAndABadStudioSendsNothing) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  const std::string invitations = "/v1/tenants/" + service.tenant() + "/invitations";
  service.set_fault({{"path", path()}, {"delayMs", 800}, {"times", 1}});
  ASSERT_TRUE(driver->click("members-refresh"));
  driver->draw();
  ASSERT_TRUE(state().busy);
  // Refused, not queued.
  type_email("later@pelu.test");
  app.update(*view, [](MembersView& v, MembersView::Cx& c) { v.send_invitation(c); });
  app.update(*view, [&](MembersView& v, MembersView::Cx& c) {
    v.change_enrollment(state().members[1], c);
  });
  settle();
  EXPECT_TRUE(calls(invitations).empty());
  EXPECT_EQ(state().members[1].enrollment.status, "active");
  EXPECT_FALSE(state().last_invited_email);

  // Another tenant id that is no UUID: the path builder's text, nothing sent.
  driver.reset();
  app.close_window(*handle);
  handle.reset();
  app.run_until_idle();
  const std::size_t before = service.requests().size();
  open("not-a-studio");
  settle();
  EXPECT_EQ(state().notice, "机构编号无效");
  EXPECT_TRUE(state().notice_is_error);
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(MembersScreen, AServiceThatNeverAnswersStillEndsTheOperation) {
  // Longer than the client waits: the answer would make the list loaded.
  service.set_fault({{"path", path()}, {"delayMs", 6'000}, {"times", 1}});
  open();
  settle();
  EXPECT_FALSE(state().busy);
  EXPECT_TRUE(state().notice_is_error);
  EXPECT_FALSE(state().notice.empty());
  EXPECT_FALSE(state().loaded);
}

TEST_F(MembersScreen, AResultAfterTheViewIsGoneChangesNothing) {
  service.set_enrollments(course, mixed_course());
  service.set_fault({{"path", path()}, {"delayMs", 500}, {"times", 1}});
  open();
  ASSERT_NO_FATAL_FAILURE(close_view());
}

TEST_F(MembersScreen, AnInvitationUnderWayWhenTheViewClosesStillReachesTheService) {
  service.set_enrollments(course, mixed_course());
  open();
  settle();
  const std::string invitations = "/v1/tenants/" + service.tenant() + "/invitations";
  type_email("later@pelu.test");
  service.set_fault({{"path", invitations}, {"delayMs", 300}, {"times", 1}});
  ASSERT_TRUE(driver->click("members-invite"));
  ASSERT_NO_FATAL_FAILURE(close_view());
  // The request goes on without its view; its answer is dropped.
  for (int i = 0; i < 200 && calls(invitations).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app.run_until_idle();
  }
  EXPECT_EQ(calls(invitations).size(), 1u);
}

TEST_F(MembersScreen, TheSelfCheckStepDrawsTheCardBeforeTheChange) {
  service.set_enrollments(course, Json::array({member("t-1", "teacher", "active", "王老师")}));
  open();
  settle();
  const auto refused = check_confirmed_change(app, *handle, *view);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "confirmation must be shown before change");
  service.set_enrollments(course, mixed_course());
  ASSERT_TRUE(driver->click("members-refresh"));
  settle();
  ASSERT_TRUE(check_confirmed_change(app, *handle, *view));
  settle();
  EXPECT_EQ(state().notice, "学生已移除，课堂访问已撤销");
  EXPECT_EQ(state().members[1].enrollment.status, "removed");
}

}  // namespace
}  // namespace workspace::members
