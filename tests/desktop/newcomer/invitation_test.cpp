// A course invitation the student accepts reads as accepted on the teacher's course page, at the
// account's next refresh and without leaving the page.
#include <cstdlib>

#include "core/control/dev_login.hpp"
#include "newcomer_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

class CourseInvitation : public NewcomerFixture {
 protected:
  // The address the service's student identity is invited under.
  static std::string student_email() {
    // A variable set to the empty string counts as unset.
    const char* set = std::getenv("WEXA_TEST_STUDENT_EMAIL");
    return set != nullptr && *set != '\0' ? set : "student@peluclass.test";
  }
  // Returns the first invitation line of the dump together with the line after it, or an empty
  // string when the page shows none.
  std::string line() {
    const std::string d = driver->dump();
    // The line's element and the text inside it.
    const auto at = d.find("#invitation-line ");
    if (at == std::string::npos) return {};
    const auto own = d.find('\n', at);
    // The search for the second line break starts past the first. With the marker at 100 and
    // breaks at 140 and 170, the 70 characters from 100 are taken, without the last break. If
    // there is no second break, the count is larger than what is left and substr stops at the end
    // of the dump.
    return d.substr(at, own == std::string::npos ? std::string::npos : d.find('\n', own + 1) - at);
  }
};

TEST_F(CourseInvitation, TheAcceptedInvitationShowsAsAcceptedOnTheTeachersSide) {
  open();
  sign_in("teacher");
  std::string course_id;
  // The course is made by a direct request, not through the page, so the account data is reloaded
  // below before the course's page is used.
  with_root([&](ProductRoot& r, Cx&) {
    const std::string studio = *control::tenant_path(*r.tenant_id(), "");
    auto made = r.client->request<Json>(
        "POST", studio + "courses",
        Json{{"title", "邀请课"}, {"teacherIds", Json::array({r.user()->id})}});
    ASSERT_TRUE(made) << made.error();
    course_id = (*made)["id"];
  });
  with_root([&](ProductRoot& r, Cx& cx) {
    r.reload_account_data(cx);
    r.route = ProductRoute{Page::Course, course_id};
  });
  settle();
  // The address is not passed to the call that sends the invitation, so the field has to be filled
  // first.
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(r.invitee_email_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text(student_email(), c); });
    r.send_studio_invitation(course_id, cx);
  });
  settle();
  ASSERT_NE(line().find("等待对方同意"), std::string::npos) << state().status << driver->dump();

  // A refresh before the answer still waits.
  driver->advance(std::chrono::seconds(20));
  settle();
  EXPECT_NE(line().find("等待对方同意"), std::string::npos);

  // The student answers through a separate client with its own sign-in. Nothing here touches the
  // teacher's root, so its page can learn of the answer only from the service.
  auto student = control::ControlClient::create(dev.address());
  ASSERT_TRUE(student);
  ASSERT_TRUE(control::dev_login(*student, "student"));
  auto account = control::load_account_data(*student, std::nullopt);
  ASSERT_TRUE(account);
  // Exactly one invitation may be waiting, so the one accepted is surely the one sent above.
  ASSERT_EQ(account->account.invitations.size(), 1u);
  const auto& invitation = account->account.invitations[0];
  // The path takes the tenant from the invitation itself, since the request is made under the
  // tenant that invited.
  ASSERT_TRUE(student->request<Json>(
      "POST", *control::tenant_path(invitation.tenant_id, "invitations/accept"),
      Json{{"id", invitation.id}}));

  // The same 20 seconds that left the line waiting before now bring the answer; the route is not
  // set again in between.
  driver->advance(std::chrono::seconds(20));
  settle();
  EXPECT_NE(line().find("本地学生"), std::string::npos) << line();
  EXPECT_NE(line().find("已接受邀请"), std::string::npos) << line();
  // The old wording must be gone as well, as a line showing both states would pass the two checks
  // above.
  EXPECT_EQ(line().find("等待对方同意"), std::string::npos) << line();
  if (const char* dir = std::getenv("PELU_SHOTS"))
    driver->save_png(std::string(dir) + "/invitation-accepted.png");
}

}  // namespace
}  // namespace product::testing
