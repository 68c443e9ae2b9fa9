// The works behind the gate against the local classroom service, each with its own client.
#include "desktop/product/works.hpp"
#include "core/control/login_store.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/quick/quick_class.hpp"
#include "core/control/site/site.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

// Every test starts with a classroom set up on the local service and a teacher signed in through a
// client of its own. The service is held by reference and outlives the fixture, so both SetUp and
// TearDown reset it; otherwise one test's requests and faults would show up in the next.
class Works : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_classroom();
    // Set before the client is created, because the same options are handed to the works later: a
    // login saved through one client is then found by another that uses this folder.
    options.login_folder = home.folder / "login";
    teacher = *ControlClient::create(service.address(), options);
    ASSERT_TRUE(control::dev_login(*teacher, "teacher"));
  }
  void TearDown() override { service.reset(); }
  // There is no leading slash, which is the form the client's requests take. The service records
  // paths with one, so sent_to adds it.
  std::string studio_path(const std::string& tail) const {
    return "v1/tenants/" + service.tenant() + "/" + tail;
  }
  // A course of the teacher's own, which starts with nothing prepared.
  std::string new_course() {
    auto made = teacher->request<Json>("POST", studio_path("courses"),
                                       Json{{"title", "新课程"}, {"teacherIds", Json::array()}});
    // The ASSERT macros return without a value, so a helper that returns one has to use EXPECT
    // here.
    EXPECT_TRUE(made) << made.error();
    return (*made)["id"].get<std::string>();
  }
  // Only the id, the course id and the title are copied from what was posted; the other fields
  // keep their defaults, which is enough for entering the class.
  control::Lesson new_lesson(const std::string& course) {
    auto made = teacher->request<Json>("POST", studio_path("lessons"),
                                       Json{{"courseId", course},
                                            {"title", "第一课"},
                                            {"startsAt", "2030-01-01T10:00:00Z"},
                                            {"endsAt", "2030-01-01T10:45:00Z"},
                                            {"timeZone", "UTC"}});
    EXPECT_TRUE(made) << made.error();
    control::Lesson lesson;
    lesson.id = (*made)["id"];
    lesson.course_id = course;
    lesson.title = "第一课";
    return lesson;
  }
  std::vector<Json> sent_to(const std::string& path) { return service.requests_to("/" + path); }

  OwnHome home;
  LocalService& service = LocalService::get();
  control::ClientOptions options;
  std::optional<ControlClient> teacher;
  control::room::RealtimeOpener open = realtime::room_link::opener();
};

TEST_F(Works, ADevelopmentServiceStartsWithoutTheSavedLoginAndAFailedRestoreDropsTheClient) {
  // A saved login that cannot be read back.
  ControlClient::create(service.address(), options)
      ->login_store()
      .save(teacher->address_text(), "not a login");
  // The bad login is stored under the teacher's own address text, so it sits where this service's
  // login would be looked up. The development service still starts, with no account data and no
  // error.
  auto development = start_up_work(service.address(), options);
  ASSERT_TRUE(development) << development.error();
  const StartUp& up = std::get<StartUp>(*development);
  EXPECT_TRUE(up.config.development_only);
  EXPECT_FALSE(up.data);

  // The unreadable login is still in the folder and only the sign-in mode changes. The failed
  // restore now fails the whole work, instead of yielding a StartUp that is merely signed out.
  service.set_sign_in({{"mode", "email"}});
  auto email = start_up_work(service.address(), options);
  ASSERT_FALSE(email);
  EXPECT_EQ(email.error(), "保存的登录数据无效，请重新登录");
  // Nothing saved at all: connected, signed out.
  options.login_folder = home.folder / "none";
  auto empty = start_up_work(service.address(), options);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_FALSE(std::get<StartUp>(*empty).data);
}

TEST_F(Works, InvitationBodiesCarryACourseOnlyWhenGiven) {
  const std::string course = new_course();
  const std::string path = studio_path("invitations");
  // The first pass gives no course and the second gives one, so the two bodies differ only in
  // courseId.
  for (const std::optional<std::string>& given :
       {std::optional<std::string>(), std::optional(course)}) {
    // Drops the requests recorded so far, so the count of one below covers this pass alone.
    service.reset();
    auto sent = studio_invitation_work(*teacher, service.tenant(), path, "kid@example.com", given);
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(std::get<InvitationSent>(*sent).email, "kid@example.com");
    const auto posts = sent_to(path);
    ASSERT_EQ(posts.size(), 1u);
    // The body is compared as text, which fixes the order of the keys too. Without a course the
    // courseId key must be absent, not null or empty.
    EXPECT_EQ(posts[0]["body"],
              given ? R"({"role":"student","email":"kid@example.com","courseId":")" + course + "\"}"
                    : R"({"role":"student","email":"kid@example.com"})");
    // Just the presence of a key is checked, as its value is not known in advance.
    EXPECT_FALSE(posts[0]["idempotencyKey"].get<std::string>().empty());
  }
}

TEST_F(Works, AnsweringAnInvitationPostsItsIdAndReloadsAndAForeignStudioSendsNothing) {
  // The student gets a separate client, so the teacher stays signed in and can send the invitation
  // of the second pass.
  auto student = *ControlClient::create(service.address(), options);
  ASSERT_TRUE(control::dev_login(student, "student"));
  for (const bool accept : {true, false}) {
    // Each pass needs its own invitation, since the one before has already been answered.
    ASSERT_TRUE(studio_invitation_work(*teacher, service.tenant(), studio_path("invitations"),
                                       "student@peluclass.test", new_course()));
    auto account = control::load_account_data(student, std::nullopt);
    ASSERT_TRUE(account && !account->account.invitations.empty());
    const auto& invitation = account->account.invitations.back();
    // Reset once the invitation has been sent and loaded, so that the answer's own post is the
    // only one counted.
    service.reset();
    // The last argument names the studio to open after the reload; it comes back as data.studio,
    // checked at the end of the pass.
    auto answered = invitation_answer_work(student, invitation.tenant_id, invitation.id, accept,
                                           invitation.tenant_id);
    ASSERT_TRUE(answered) << answered.error();
    // Accepting and declining differ in the path alone; the body holds nothing but the id in both
    // cases.
    const auto posts = sent_to(studio_path(accept ? "invitations/accept" : "invitations/decline"));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["body"], R"({"id":")" + invitation.id + "\"}");
    EXPECT_EQ(std::get<AccountLoaded>(*answered).data.studio, invitation.tenant_id);
  }
  service.reset();
  // Put into a path, this studio id would add segments and change where the post goes. It is
  // refused before anything is sent, which the empty request list proves only because of the reset
  // just before.
  auto refused = invitation_answer_work(student, "studio/../x", "id-1", false, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "机构编号无效");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(Works, ALessonWithNothingPreparedWaitsAndAnUnreadableLibraryJoinsAnyway) {
  // The studio's preparations are seeded with item counts 0, 1, …: none, one empty, two.
  for (const int seeded : {0, 1, 2}) {
    SCOPED_TRACE(seeded);
    service.seed_studio(seeded, 2);
    const control::Lesson lesson = new_lesson(new_course());
    // The second flag asks for the check of the preparations: the call further down that passes
    // false there joins without it.
    auto entered = lesson_entry_work(open, *teacher, service.tenant(), lesson, true, true, "dev-1");
    ASSERT_TRUE(entered) << entered.error();
    // With 0 there is no preparation and with 1 the only one has 0 items, so both wait. With 2 the
    // counts are 0 and 1, and a single item in one of them is enough to join.
    if (seeded < 2) {
      ASSERT_TRUE(std::holds_alternative<LessonWithoutPreparation>(*entered));
      EXPECT_EQ(std::get<LessonWithoutPreparation>(*entered).lesson, lesson);
    } else {
      ASSERT_TRUE(std::holds_alternative<RoomJoined>(*entered));
      std::get<RoomJoined>(*entered).room.leave();
    }
  }
  // Unchecked, or with a library that cannot be read, the class is joined.
  service.seed_studio(1, 2);
  const std::string course = new_course();
  const control::Lesson lesson = new_lesson(course);
  // Seeded with one empty preparation, this lesson would wait if it were checked, as the loop
  // showed for 1. Joining here is therefore due to the flag alone.
  auto unchecked = lesson_entry_work(open, *teacher, service.tenant(), lesson, true, false, "d");
  ASSERT_TRUE(unchecked) << unchecked.error();
  std::get<RoomJoined>(*unchecked).room.leave();
  // The preparations answer 503, so the work cannot tell whether anything is prepared. It must not
  // take that for an empty library and hold the teacher back.
  service.set_fault({{"path", "/asset-api/v1/tenants/" + service.tenant() + "/preparations"},
                     {"status", 503},
                     {"body", "{}"}});
  auto joined = lesson_entry_work(open, *teacher, service.tenant(), lesson, true, true, "dev-1");
  // Cleared ahead of the assertions, because a failing ASSERT leaves the test at once.
  service.clear_faults();
  service.seed_studio(3, 2);
  ASSERT_TRUE(joined) << joined.error();
  RoomJoined& room = std::get<RoomJoined>(*joined);
  EXPECT_EQ(room.lesson_title, "第一课");
  EXPECT_EQ(room.course_id, course);
  // An ordinary lesson has no class link, unlike the quick class in the next test.
  EXPECT_FALSE(room.class_link);
  EXPECT_TRUE(room.room.state().joined);
  room.room.leave();
}

TEST_F(Works, AQuickClassTeacherWithoutALinkStillJoins) {
  auto made = control::quick::create_quick_class(*teacher, service.tenant());
  ASSERT_TRUE(made) << made.error();
  const std::string code = *control::site::parse_join_code(made->link);
  // Entering without a fault comes first, to show that the link is normally there; its absence
  // below is then caused by the 503.
  auto with_link = quick_class_entry_work(open, *teacher, code, "dev-1");
  ASSERT_TRUE(with_link) << with_link.error();
  EXPECT_TRUE(std::get<RoomJoined>(*with_link).class_link);
  std::get<RoomJoined>(*with_link).room.leave();

  // Only the studio's quick-class path fails. The entry must still succeed as teacher, with the
  // link left out and no error reported.
  service.set_fault({{"path", "/" + studio_path("quick-class")}, {"status", 503}, {"body", "{}"}});
  auto without = quick_class_entry_work(open, *teacher, code, "dev-1");
  service.clear_faults();
  ASSERT_TRUE(without) << without.error();
  RoomJoined& room = std::get<RoomJoined>(*without);
  EXPECT_FALSE(room.class_link);
  EXPECT_EQ(room.room.state().role(), "teacher");
  room.room.leave();
}

class SaveRequest : public ProductFixture {};

TEST_F(SaveRequest, WritesThenReloadsAndDoesNothingBeforeTheConnection) {
  open();
  // Before sign-in the request must return without starting a task: neither busy nor the task
  // generation may change.
  with_root([](ProductRoot& r, ProductRoot::Cx& cx) {
    r.run_save_request("v1/account/bootstrap", "POST", Json::object(), cx);
  });
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().task_generation, 0u);
  sign_in("teacher");
  // Leaves out the requests made by the sign-in, so that sent[0] below is the write itself.
  service.reset();
  const std::string path = *state().tenant_endpoint("courses");
  with_root([&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.run_save_request(path, "POST", Json{{"title", "存下的课"}, {"teacherIds", Json::array()}},
                       cx);
    // Checked inside the callback, as the call sets this text before it returns; once the task has
    // settled the status is empty again.
    EXPECT_EQ(r.status, "正在保存…");
  });
  settle();
  EXPECT_EQ(state().status, "");
  // The write, then the reload's pages of courses.
  const auto sent = service.requests_to("/" + path);
  // A lower bound, since the number of pages the reload fetches is not fixed here. The order
  // matters: a GET before the POST would show the list without the new course.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(sent[1]["method"], "GET");
  EXPECT_TRUE(std::ranges::any_of(state().courses(),
                                  [](const control::Course& c) { return c.title == "存下的课"; }));
  // The comparison covers the order of the follow-ups as well as their names.
  EXPECT_EQ(follow_ups(), (std::vector<std::string>{"refresh_studio_data", "load_sidebar_menu"}));
}

TEST_F(SaveRequest, StaffAndStudioPathsFollowTheMembership) {
  open();
  EXPECT_FALSE(state().is_staff());
  EXPECT_FALSE(state().tenant_endpoint("courses"));
  sign_in("teacher");
  EXPECT_TRUE(state().is_staff());
  EXPECT_EQ(state().tenant_endpoint("courses"), "v1/tenants/" + service.tenant() + "/courses");
  with_root([](ProductRoot& r, ProductRoot::Cx&) {
    // The studio stays selected while its membership now belongs to another one, so the staff role
    // must go: it comes from the membership that matches the studio.
    r.data->account.memberships[0].tenant_id = "someone-else";
  });
  EXPECT_FALSE(state().is_staff());
  // A studio id that is not a UUID yields no endpoint at all, so no request path can be built from
  // it.
  with_root([](ProductRoot& r, ProductRoot::Cx&) { r.data->studio = "not-a-uuid"; });
  EXPECT_FALSE(state().tenant_endpoint("courses"));
}

}  // namespace
}  // namespace product::testing
