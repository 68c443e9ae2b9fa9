// The product check's steps after the class's board scenarios, on the real product window
// against the local classroom service: the members view's roster and invitation as the check reads
// them, what counts as a student's class taken away, and the lesson made elsewhere in the list.
#include <cstdlib>

#include "core/control/room/room_state.hpp"
#include "core/realtime/client/checkpoints.hpp"
#include "desktop/product/check/class_window_steps.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/members_steps.hpp"
#include "product_check_fixture.hpp"

namespace product::testing {
namespace {

using workspace::members::MembersView;

// Twenty characters, as the check's address is.
constexpr const char* kInviteAddress = "pupil@peluclass.test";

// The id is built from role and status, so members that differ in either get different ids:
// ("student", "removed") gives u-student-removed. Two members with the same pair would share one
// id.
model::service::CourseMember member(const char* role, const char* status) {
  model::service::CourseMember m;
  m.enrollment.user_id = std::string("u-") + role + "-" + status;
  m.enrollment.role = role;
  m.enrollment.status = status;
  m.enrollment.version = "1";
  return m;
}

class CourseEndSteps : public ProductCheck {
 protected:
  // The base fixture comes up first, and the variable is in place before a test body runs, so the
  // invitation steps find it when they are called.
  void SetUp() override {
    ProductCheck::SetUp();
    ::setenv("WEXA_TEST_STUDENT_EMAIL", kInviteAddress, 1);
  }
  // Undone in the reverse order of SetUp: the variable goes while the fixture is still up, and it
  // does not carry over into tests that run later in this process.
  void TearDown() override {
    ::unsetenv("WEXA_TEST_STUDENT_EMAIL");
    ProductCheck::TearDown();
  }
  // The check course made and its members view open and loaded.
  check::Members open_members() {
    // Steps 3 to 6 are left out, as the members view needs none of them. The checks are EXPECT
    // because gtest's ASSERT macros return without a value and so cannot be used in a function
    // that returns one.
    start();
    EXPECT_TRUE(passed(run_steps(0, 2)));
    EXPECT_TRUE(passed(run_steps(7, 7)));
    // Takes the last course in the loaded list as the one the steps made.
    const auto view =
        check::open_check_course_members(app, window, root, state().data->courses.back().id);
    EXPECT_TRUE(view) << view.error();
    // The tests go on to write this view's fields by hand or to type into it, so its own load has
    // to be over first.
    const auto loaded =
        wait([&]() -> std::expected<bool, std::string> { return app.read(*view).loaded; }, 200);
    EXPECT_TRUE(loaded.value_or(false));
    return *view;
  }
};

// The answer is true when the view is loaded, not busy, shows no error, and the first member whose
// role is exactly "student" has exactly the given status. Each row that expects false breaks one
// of these conditions and keeps the others.
TEST_F(CourseEndSteps, TheRosterCountsOnlyAnIdleViewAndItsFirstStudent) {
  const check::Members view = open_members();
  struct Case {
    const char* name;
    std::vector<model::service::CourseMember> members;
    bool loaded, busy, failed;
    const char* status;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"the student active",
       {member("teacher", "active"), member("student", "active")},
       true,
       false,
       false,
       "active",
       true},
      {"the student removed", {member("student", "removed")}, true, false, false, "removed", true},
      {"busy with a change already shown",
       {member("student", "removed")},
       true,
       true,
       false,
       "removed",
       false},
      {"still loading", {member("student", "active")}, false, false, false, "active", false},
      {"failed", {member("student", "active")}, true, false, true, "active", false},
      {"only the first student is looked at",
       {member("student", "removed"), member("student", "active")},
       true,
       false,
       false,
       "active",
       false},
      {"a role in other letter case is no student",
       {member("Student", "active")},
       true,
       false,
       false,
       "active",
       false},
      {"no student at all", {member("teacher", "active")}, true, false, false, "active", false},
      {"the status byte for byte",
       {member("student", "active")},
       true,
       false,
       false,
       "active ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the four fields that the rows vary, so nothing carries over from the row before. The
    // row's failed flag lands in notice_is_error.
    view.update(app, [&](MembersView& v, MembersView::Cx&) {
      v.members = c.members;
      v.loaded = c.loaded;
      v.busy = c.busy;
      v.notice_is_error = c.failed;
    });
    EXPECT_EQ(check::roster_shows_status(app, window, view, c.status), c.expected);
  }
}

TEST_F(CourseEndSteps, TheInvitationGoesToTheTestAddressOnlyAndCompletes) {
  const check::Members view = open_members();
  EXPECT_EQ(check::invitation_sent_to_student(app, window, view), false);  // none sent yet
  // Typing replaces what the field held and leaves the caret after the address.
  const auto input = app.read(view).email_input;
  // Starts from a different address, so an append or an insert would show up in the text compared
  // below.
  input.update(app, [](TextInput& t, TextInput::Cx& cx) { t.set_text("someone@else.test", cx); });
  ASSERT_TRUE(passed(check::type_invite_address(app, window, view)));
  EXPECT_EQ(app.read(input).text(), kInviteAddress);
  // The caret is at the end: 5 characters before the @, the @ itself, 9 for the name and 5 for
  // ".test" make 20.
  EXPECT_EQ(app.read(input).caret(), 20u);
  EXPECT_FALSE(app.read(input).marked_range);

  // The field is spoiled again, so sending has to put the test address in by itself and cannot
  // rely on what the step above typed.
  input.update(app, [](TextInput& t, TextInput::Cx& cx) { t.set_text("typed@before.test", cx); });
  ASSERT_TRUE(passed(check::send_course_invitation(app, window, view)));
  // Sending finishes some time after the call returns, so the answer is polled; if it does not
  // come, the view's notice says why.
  const auto sent = wait([&] { return check::invitation_sent_to_student(app, window, view); }, 200);
  ASSERT_TRUE(sent.value_or(false)) << app.read(view).notice;
  EXPECT_EQ(app.read(view).last_invited_email, std::optional<std::string>(kInviteAddress));

  // An invitation to another address, or a view still at work, does not count.
  view.update(app, [](MembersView& v, MembersView::Cx&) { v.last_invited_email = "x@y.test"; });
  EXPECT_EQ(check::invitation_sent_to_student(app, window, view), false);
  // The right address is put back together with busy, so busy alone makes the answer false.
  view.update(app, [](MembersView& v, MembersView::Cx&) {
    v.last_invited_email = kInviteAddress;
    v.busy = true;
  });
  EXPECT_EQ(check::invitation_sent_to_student(app, window, view), false);
}

// Only a stopped client whose class says why counts: a connection that merely dropped is no
// removal.
TEST(LiveAccessRevoked, NeedsTheServicesRefusalOrTheParticipantGone) {
  struct Case {
    const char* name;
    bool left;
    std::string notice;
    Json participant;
    bool expected;
  };
  // Taken from the client's own constant, so a rewording of the notice does not break the cases.
  const std::string refused(realtime::client::kAccessRevokedNotice);
  // The rule has two parts: left must be set, and then either the notice is the refusal or the
  // participant's status is a text other than "present". A missing status, or the number 0 in its
  // place, is no evidence of removal.
  const std::vector<Case> cases = {
      {"still connected, refusal shown", false, refused, {{"status", "present"}}, false},
      {"stopped by the refusal", true, refused, {{"status", "present"}}, true},
      {"stopped, no longer present", true, "", {{"status", "left"}}, true},
      {"dropped while present", true, "", {{"status", "present"}}, false},
      {"dropped, another notice",
       true,
       "课堂实时连接正常，云端保存稍后重试",
       {{"status", "present"}},
       false},
      {"dropped, no participant record", true, "", Json::object(), false},
      {"dropped, a status that is not text", true, "", {{"status", 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control::room::RoomState state;
    state.left = c.left;
    state.sync_notice = c.notice;
    state.participant = c.participant;
    EXPECT_EQ(check::live_access_revoked(state), c.expected);
  }
}

TEST_F(CourseEndSteps, ALessonFromElsewhereCountsOnlyByItsExactTitle) {
  start();
  // This overload reads the product state directly and must cope with data that has not been
  // loaded.
  EXPECT_FALSE(check::lesson_from_elsewhere_listed(state()));  // nothing loaded yet
  ASSERT_TRUE(passed(run_steps(0, 2)));
  ASSERT_TRUE(passed(run_steps(7, 7)));
  EXPECT_EQ(check::lesson_from_elsewhere_listed(app, window, root), false);
  // The near misses differ by a trailing space, a full stop and a missing beginning, which rules
  // out trimming and substring matches in both directions. The exact title comes last and gives
  // the one true answer.
  for (const auto& [title, listed] :
       {std::pair("别处新排的课 ", false), std::pair("别处新排的课。", false),
        std::pair("新排的课", false), std::pair("别处新排的课", true)}) {
    SCOPED_TRACE(title);
    // Renames the last lesson in the list, so the steps above must have left at least one there.
    with_root([&](ProductRoot& r, Cx&) { r.data->lessons.back().title = title; });
    EXPECT_EQ(check::lesson_from_elsewhere_listed(app, window, root), listed);
  }
  // With the account data gone there is no home left to keep, and the check answers false instead
  // of reading the empty optional.
  with_root([](ProductRoot& r, Cx&) { r.data.reset(); });
  EXPECT_EQ(check::home_kept(app, window, root), false);
}

}  // namespace
}  // namespace product::testing
