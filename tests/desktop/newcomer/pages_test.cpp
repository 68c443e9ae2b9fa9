// A new teacher's first pages against a development service: every entry of the teacher's
// menu in the sidebar, and the character bank opened from the service's own study site by the
// real web engine, which starts even as root.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/control/site/site.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/web/page.hpp"
#include "newcomer_fixture.hpp"

namespace product::testing {
namespace {

using namespace std::chrono_literals;
using Cx = ProductRoot::Cx;

// The engine prepared exactly as the program prepares it: nothing switched off beforehand.
class ProgramsEngine : public ::testing::Environment {
 public:
  void SetUp() override {
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    native::web::prepare_engine();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "test_newcomer";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
const auto* const engine = ::testing::AddGlobalTestEnvironment(new ProgramsEngine);

// The real user id of a process, from its status file; -1 when unreadable.
long process_uid(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream fields(line.substr(4));
    long uid = -1;
    fields >> uid;
    return uid;
  }
  return -1;
}

TEST(EngineSandbox, SwitchedOffOnlyForRootAndOnlyWhenStillOn) {
  struct Case {
    bool root;
    const char* disabled;  // QTWEBENGINE_DISABLE_SANDBOX before, or null
    const char* flags;     // QTWEBENGINE_CHROMIUM_FLAGS before, or null
    bool switched;
  };
  const Case cases[] = {
      {true, nullptr, nullptr, true},   {true, nullptr, "--disable-gpu", true},
      {true, "1", nullptr, false},      {true, nullptr, "--disable-gpu --no-sandbox", false},
      {false, nullptr, nullptr, false},
  };
  const std::string flags_before =
      std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
  const char* disabled_before = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  const std::string kept_disabled = disabled_before ? disabled_before : "";
  for (const Case& c : cases) {
    c.disabled ? ::setenv("QTWEBENGINE_DISABLE_SANDBOX", c.disabled, 1)
               : ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    c.flags ? ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", c.flags, 1)
            : ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_EQ(native::web::sandbox_switched_off_for_root(c.root), c.switched)
        << c.root << " " << (c.flags ? c.flags : "");
    const char* now = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    EXPECT_EQ(now != nullptr, c.switched || c.disabled != nullptr);
  }
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags_before.c_str(), 1);
  disabled_before ? ::setenv("QTWEBENGINE_DISABLE_SANDBOX", kept_disabled.c_str(), 1)
                  : ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

class NewcomerPages : public NewcomerFixture {
 protected:
  // Lets the page's engine, the bridge and the view's poll run until `done`.
  template <class Done>
  bool run_until(Done done, int rounds = 600) {
    for (int round = 0; round < rounds; ++round) {
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
      driver->advance(100ms);
      (void)app.run_until_idle();
      driver->draw();
      if (done()) return true;
    }
    return false;
  }
  const site::SitePage& view() { return app.read(*state().site_page); }
};

TEST_F(NewcomerPages, TheTeachersSidebarHoldsEveryEntryOfTheTeacherMenu) {
  open();
  sign_in("teacher");
  settle();
  // What the service itself hands out, not the client's built-in fallback.
  auto served =
      state().client->request<Json>("GET", "v1/tenants/" + dev.tenant() + "/menu?client=desktop");
  ASSERT_TRUE(served) << served.error();
  std::vector<std::string> served_titles;
  for (const auto& item : (*served)["items"]) served_titles.push_back(item["title"]["zh"]);
  const std::vector<std::string> teacher_menu = {"首页",     "我的课程", "我的学生",
                                                 "课程表",   "备课空间", "素材库",
                                                 "快速上课", "自由白板", "账号设置"};
  EXPECT_EQ(served_titles, teacher_menu);
  EXPECT_EQ(sidebar_titles(), teacher_menu);
  const std::string dump = driver->dump();
  for (const char* id : {"home", "courses", "students", "schedule", "preparations", "materials",
                         "quick-class", "freeboard", "account"})
    EXPECT_NE(dump.find(std::string("nav-") + id), std::string::npos) << id;
  // Each page of its own opens from its entry.
  using Page = ProductRoute::Page;
  const std::pair<const char*, Page> pages[] = {{"我的学生", Page::Students},
                                                {"课程表", Page::Schedule},
                                                {"备课空间", Page::Preparations},
                                                {"素材库", Page::Materials},
                                                {"账号设置", Page::Account}};
  for (const auto& [title, page] : pages) {
    const auto entry = state().sidebar_entry_by_id(title);
    ASSERT_TRUE(entry) << title;
    with_root([&](ProductRoot& r, Cx& cx) { r.select_sidebar_section(*entry, cx); });
    settle();
    EXPECT_EQ(state().route.page, page) << title;
  }
}

TEST_F(NewcomerPages, AStudentsSidebarIsTheWholeStudentMenu) {
  open();
  sign_in("student");
  settle();
  EXPECT_EQ(sidebar_titles(), (std::vector<std::string>{"课程", "作业", "学习档案", "自由白板"}));
}

// The character bank of a student opens on the connected service's own study site, never the
// production website, in a page the real engine renders: as root it really runs as root.
TEST_F(NewcomerPages, TheCharacterBankOpensOnTheServicesOwnSite) {
  constexpr const char* kStudent = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";
  open();
  sign_in("teacher");
  settle();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.open_study_page(control::site::StudyPage::Bank(kStudent), cx);
  });
  settle();
  ASSERT_TRUE(state().site_page) << state().status;
  EXPECT_EQ(view().address, dev.address() + "study/bank/?student=" + kStudent);
  ASSERT_TRUE(view().page) << view().failure;
  ASSERT_TRUE(run_until([&] { return view().page_status.title == "识字库 · 佩露中文"; }))
      << view().page_status.title << " " << view().page_status.url << " "
      << view().page_status.error;
  EXPECT_EQ(view().page_status.url.rfind(dev.address() + "study/bank/", 0), 0u);
  EXPECT_EQ(view().page_status.crashes, 0u);
  auto* page = static_cast<native::web::Page*>(view().page->handle());
  const qint64 renderer = page->view()->page()->renderProcessPid();
  ASSERT_GT(renderer, 0);
  EXPECT_EQ(process_uid(renderer), static_cast<long>(::getuid()));
  if (::geteuid() == 0) {
    ASSERT_NE(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
  }
  // The window is still the client's: back to where it came from.
  ASSERT_TRUE(driver->click("site-back"));
  settle();
  EXPECT_FALSE(state().site_page);
}

}  // namespace
}  // namespace product::testing
