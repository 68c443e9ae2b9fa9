// The account page by account: the first studio's form, the invitation row of an owner or
// admin only, the password panel only against an e-mail sign-in; and its refusal without an
// address.
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// Draws the account page once per case and searches the text dump of the window for element ids
// and messages. AccountHost is the view that is drawn; it asks the shared ProductRoot for the
// page, so a case sets its account data and configuration on the root first and calls page_dump
// afterwards. The last step sends an invitation without an address and reads the refusal from the
// root's state.
struct AccountHost {
  gui::Entity<ProductRoot> root;
  gui::AnyElement render(gui::Window&, gui::Context<AccountHost>& cx) {
    gui::Div page =
        cx.update(root, [](ProductRoot& r, Cx& rcx) { return r.render_account_page(rcx); });
    return gui::into_element(gui::div().size_full().child(std::move(page)));
  }
};

class AccountPageTest : public ProductFixture {
 protected:
  std::string page_dump() {
    return drawn_once<AccountHost>({1000, 900}, [&] { return AccountHost{root}; });
  }
};

TEST_F(AccountPageTest, TheStudioBlockByMembershipAndRole) {
  open();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> memberships;
    std::optional<std::string> studio;
    const char* method;
    bool bootstrap, invite, password_panel;
  };
  // The role counts only in the current studio and only in its exact spelling: an owner of s2 who
  // teaches in s1 gets no invitation row, and neither does "Owner". The first studio's form needs
  // an empty membership list, so an owner with no studio selected does not get it.
  const Case cases[] = {
      {"no studio yet", {}, std::nullopt, "email", true, false, true},
      {"owner", {{"s1", "owner"}}, "s1", "email", false, true, true},
      {"admin", {{"s1", "admin"}}, "s1", "", false, true, false},
      {"Owner in other case", {{"s1", "Owner"}}, "s1", "email", false, false, true},
      {"teacher", {{"s1", "teacher"}}, "s1", "email", false, false, true},
      {"no current studio", {{"s1", "owner"}}, std::nullopt, "email", false, false, true},
      {"owner elsewhere", {{"s2", "owner"}, {"s1", "teacher"}}, "s1", "email", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.display_name = "王老师";
      for (const auto& [tenant, role] : c.memberships) {
        model::service::Membership m;
        m.tenant_id = tenant;
        m.role = role;
        data.account.memberships.push_back(m);
      }
      data.studio = c.studio;
      // Data and configuration are replaced whole, so nothing carries over from the previous case.
      r.data = data;
      r.config = control::Configuration{};
      r.config->method = c.method;
      // Set in every case, so that where the invitation row is absent the dump also proves the
      // notice is hidden.
      r.invitation_notice = "kid@example.com";
    });
    const std::string dump = page_dump();
    EXPECT_NE(dump.find("王老师"), std::string::npos);
    EXPECT_NE(dump.find("#check-updates"), std::string::npos);
    EXPECT_EQ(dump.find("#bootstrap") != std::string::npos, c.bootstrap);
    EXPECT_EQ(dump.find("#invite-account") != std::string::npos, c.invite);
    EXPECT_EQ(dump.find("已邀请 kid@example.com，等待对方同意。") != std::string::npos, c.invite);
    EXPECT_EQ(dump.find("#set-password") != std::string::npos, c.password_panel);
  }
  // An invitation without an address is refused before any request.
  with_root([](ProductRoot& r, Cx& cx) { r.send_studio_invitation(std::nullopt, cx); });
  EXPECT_EQ(state().status, "请先填写对方邮箱");
  EXPECT_TRUE(state().status_is_error);
  // Read straight after the call, without running the event loop: the refusal is immediate and
  // leaves the page usable.
  EXPECT_FALSE(state().busy);
}

}  // namespace
}  // namespace product::testing
