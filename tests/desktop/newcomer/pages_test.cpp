// A new teacher's first pages against a development service: every entry of the teacher's
// menu in the sidebar, and the character bank opened from the service's own study site by the
// real web engine, as root and as a normal user.
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/base/on_exit.hpp"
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

// What the status file of a process says of its user and its system-call filter: the real user
// id (-1 when unreadable) and the seccomp mode (0 none, 2 the engine's sandbox filter).
struct ProcessFacts {
  long uid = -1;
  int seccomp = -1;
};
ProcessFacts process_facts(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  ProcessFacts facts;
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line.substr(line.find(':') + 1));
    if (line.starts_with("Uid:")) fields >> facts.uid;
    if (line.starts_with("Seccomp:")) fields >> facts.seccomp;
  }
  return facts;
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
// production website, in a page the real engine renders, as whichever user the case runs as: as
// root with the engine's sandbox switched off (it refuses to start otherwise), as anyone else
// with the sandbox on. Leaves the renderer's facts in `renderer` and the page closed.
class CharacterBank : public NewcomerPages {
 protected:
  void open_and_close(ProcessFacts& renderer) {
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
    EXPECT_EQ(view().page_status.error, "");
    auto* page = static_cast<native::web::Page*>(view().page->handle());
    const qint64 pid = page->view()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    renderer = process_facts(pid);
    // The window is still the client's: back to where it came from.
    ASSERT_TRUE(driver->click("site-back"));
    settle();
    EXPECT_FALSE(state().site_page);
  }
};

TEST_F(CharacterBank, OpensOnTheServicesOwnSiteAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "the suite runs as uid " << ::geteuid() << ", not root";
  ProcessFacts renderer;
  ASSERT_NO_FATAL_FAILURE(open_and_close(renderer));
  EXPECT_EQ(renderer.uid, 0);
  EXPECT_NE(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
  EXPECT_EQ(renderer.seccomp, 0);
}

// The first of `path` and the folders above it that a user other than the owner cannot pass
// (folders) or read and run (the file itself), if any.
std::optional<std::filesystem::path> closed_to_others(const std::filesystem::path& path) {
  for (std::filesystem::path at = path;; at = at.parent_path()) {
    struct stat facts {};
    if (::stat(at.c_str(), &facts) != 0) return at;
    const mode_t wanted = S_ISDIR(facts.st_mode) ? S_IXOTH : (S_IROTH | S_IXOTH);
    if ((facts.st_mode & wanted) != wanted) return at;
    if (at == at.root_path() || at.parent_path() == at) return std::nullopt;
  }
}

// As root, the case runs again in a child of this program under the unprivileged nobody, in a
// home it owns made here, and reads the renderer's facts the child prints. A checkout that only
// root may enter cannot be run from as nobody: the case then says so and skips.
TEST_F(CharacterBank, OpensOnTheServicesOwnSiteAsANormalUser) {
  constexpr const char* kSaid = "character bank renderer: ";
  if (::geteuid() != 0) {
    ProcessFacts renderer;
    ASSERT_NO_FATAL_FAILURE(open_and_close(renderer));
    EXPECT_EQ(renderer.uid, static_cast<long>(::getuid()));
    EXPECT_EQ(std::getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
    EXPECT_EQ(renderer.seccomp, 2) << "the renderer runs without the engine's sandbox";
    std::printf("%suid=%ld seccomp=%d\n", kSaid, renderer.uid, renderer.seccomp);
    return;
  }
  constexpr unsigned kNobody = 65534;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  for (const std::filesystem::path& needed :
       {program, std::filesystem::path(PELU_SOURCE_DIR) / "scripts" / "scratch-home"})
    if (const auto closed = closed_to_others(needed))
      GTEST_SKIP() << "nobody cannot reach " << needed << ": " << *closed << " is closed to others";
  // Not in the case's own temporary folder, which only root may enter.
  std::string pattern = "/tmp/pelu-nobody-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  const std::filesystem::path home = pattern;
  const base::OnExit remove{[&] {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }};
  ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("QTWEBENGINE_DISABLE_SANDBOX");  // this program's own switch, as root
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  child.start("setpriv",
              {"--reuid=" + QString::number(kNobody), "--regid=" + QString::number(kNobody),
               "--clear-groups", PELU_SOURCE_DIR "/scripts/scratch-home",
               QString::fromStdString(home.string()), QString::fromStdString(program.string()),
               QString::fromStdString("--gtest_filter=CharacterBank." + name)});
  ASSERT_TRUE(child.waitForFinished(240'000)) << child.errorString().toStdString();
  const std::string said = child.readAll().toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said;
  EXPECT_EQ(child.exitCode(), 0) << said;
  EXPECT_NE(said.find("[       OK ] CharacterBank." + name), std::string::npos) << said;
  EXPECT_NE(said.find(std::string(kSaid) + "uid=65534 seccomp=2"), std::string::npos) << said;
}

}  // namespace
}  // namespace product::testing
