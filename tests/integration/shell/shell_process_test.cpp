// Two processes of the client: a later start, of the launcher or of the client itself, hands its
// class link to the running copy (this test process plays the running copy) and ends; with no
// copy running, the launcher starts the client with the link; the update self-test checks the local
// service's signed feed; the help, the version and an unknown option are answered without a
// display.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <httplib.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <tuple>

#include <QCoreApplication>

#include "core/base/clock.hpp"
#include "core/base/log.hpp"
#include "core/base/version.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/app/deep_links.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/appcast.hpp"
#include "desktop/native/instance_socket.hpp"
#include "desktop/native/updater.hpp"
#include "desktop/native/wexa.h"
#include "desktop/product/product_root.hpp"
#include "integration/shell/run_program.hpp"
#include "local_service.hpp"

using testing_support::Json;
using testing_support::LocalService;

namespace {

using namespace std::chrono_literals;

// The running copy: this process, with its runtime folder in a temporary folder.
class HandOff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime = new TempFolder;
    data = new TempFolder;
    setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
    ASSERT_EQ(wexa_single_instance(nullptr), 1);
  }
  void SetUp() override {
    char buffer[4096];
    while (wexa_take_deep_link(buffer, sizeof buffer) > 0) {
    }
    (void)app::take_pending_deep_links();
    (void)wexa_tray_take_request();
  }
  static Finished second_start(const std::vector<std::string>& arguments,
                               const std::string& program = PELUCLASS_PATH,
                               const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = {{"PATH", std::getenv("PATH")},
                                              {"XDG_RUNTIME_DIR", runtime->path().string()},
                                              {"LOCALAPPDATA", data->path().string()},
                                              {"HOME", data->path().string()},
                                              {"QT_QPA_PLATFORM", "offscreen"}};
    for (const auto& [name, value] : extra) env[name] = value;
    return run_program(program, arguments, env);
  }
  static std::string taken_link() {
    std::string buffer(2048, '\0');
    const int n = wexa_take_deep_link(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    return n > 0 ? buffer.substr(0, static_cast<std::size_t>(n)) : "";
  }
  static inline TempFolder* runtime = nullptr;
  static inline TempFolder* data = nullptr;
};

// The launcher that is started, and the client it runs, which hands over by itself as well.
const char* const kSecondStarts[] = {PELUCLASS_PATH, PELUCLASS_CLIENT_PATH};

TEST_F(HandOff, SecondStartHandsItsLinkOverAndEnds) {
  for (const char* program : kSecondStarts) {
    SCOPED_TRACE(program);
    auto finished = second_start({"PELUCLASS://join?class=123"}, program);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(wexa_tray_take_request(), 1);  // the running copy comes forward
    EXPECT_EQ(app::take_pending_join_links(),
              (std::vector<std::string>{"PELUCLASS://join?class=123"}));
    EXPECT_TRUE(app::take_pending_join_links().empty());
  }
}

TEST_F(HandOff, SecondStartWithoutALinkOnlyShowsTheRunningCopy) {
  for (const char* program : kSecondStarts) {
    for (const char* argument : {"", "peluclassX://join"}) {
      auto finished = second_start(
          *argument ? std::vector<std::string>{argument} : std::vector<std::string>{}, program);
      EXPECT_EQ(finished.exit_code, 0) << finished.err;
      EXPECT_EQ(wexa_tray_take_request(), 1) << program << " " << argument;
      EXPECT_EQ(taken_link(), "") << program << " " << argument;
    }
  }
}

TEST_F(HandOff, LinksUpTo2048BytesArriveLongerOnesAreRefused) {
  const std::string base = "peluclass://join?x=";
  const std::string fits = base + std::string(2048 - base.size(), 'a');
  for (const char* program : kSecondStarts) {
    SCOPED_TRACE(program);
    auto finished = second_start({fits}, program);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(taken_link(), fits);
    (void)wexa_tray_take_request();

    finished = second_start({fits + "b"}, program);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(wexa_tray_take_request(), 1);  // refused, but the window still comes forward
    EXPECT_EQ(taken_link(), "");
  }
}

TEST_F(HandOff, TheNewestOfTwoLinksWins) {
  EXPECT_EQ(second_start({"peluclass://join?class=1"}).exit_code, 0);
  EXPECT_EQ(second_start({"peluclass://join?class=2"}, PELUCLASS_CLIENT_PATH).exit_code, 0);
  EXPECT_EQ(app::take_pending_join_links(), (std::vector<std::string>{"peluclass://join?class=2"}));
}

TEST_F(HandOff, ATakeThatDoesNotFitLeavesTheLinkPending) {
  EXPECT_EQ(second_start({"peluclass://join?class=77"}).exit_code, 0);
  char small[8];
  EXPECT_EQ(wexa_take_deep_link(small, sizeof small), 0);
  EXPECT_EQ(taken_link(), "peluclass://join?class=77");
}

// A hand-over from any local program is untrusted: the scheme is checked on arrival too.
TEST_F(HandOff, OnlyLinksOfTheSchemeAreKept) {
  const auto dir = runtime->path() / "PeluClass";
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A raw client that bypasses the program's own check.
  const std::string bogus = "https://evil.example/";
  std::string frame(3, '\0');
  frame += static_cast<char>(bogus.size());
  frame += bogus;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir / "instance.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  char answer = 0;
  EXPECT_EQ(::read(fd, &answer, 1), 1);
  EXPECT_EQ(answer, '0');
  ::close(fd);
  EXPECT_EQ(taken_link(), "");
  EXPECT_EQ(wexa_tray_take_request(), 1);
}

// The running window takes what a later start hands over on its next 300 ms turn: the join form
// opens at the link's class; a link it does not recognise opens the link step with its notice.
TEST_F(HandOff, TheRunningWindowOpensItsJoinFormAtTheHandedOverClass) {
  LocalService& service = LocalService::get();
  ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
  gui::App application({.manual_clock = true});
  auto root = application.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
    return product::ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
  });
  application.run_until_parked();
  const std::string code = "23456789AB";
  struct Case {
    std::string link;
    std::optional<std::string> code;
    std::string notice;
  };
  const Case cases[] = {
      {"peluclass://join/" + code, code, ""},
      {"peluclass://nothing", std::nullopt, product::quick::kUnrecognisedLinkText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    application.update(
        root, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) { r.close_join_form(cx); });
    const auto finished = second_start({c.link});
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(wexa_tray_take_request(), 1);  // the window comes forward
    EXPECT_FALSE(application.read(root).join_form);
    application.advance_clock(300ms);
    application.run_until_parked();
    const auto& form = application.read(root).join_form;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->code, c.code);
    if (!c.notice.empty()) {
      EXPECT_EQ(form->notice, c.notice);
    }
  }
  // Nothing more pending: the next turn leaves the form as it is.
  application.advance_clock(300ms);
  application.run_until_parked();
  EXPECT_TRUE(app::take_pending_join_links().empty());
  root = {};
  (void)application.run_until_idle();
  ::unsetenv("WEXA_CLASSROOM_URL");
}

// Runs with a "--" option skip the hand-off, so they start beside the running copy.
TEST_F(HandOff, TraySelfCheckRunsBesideTheRunningCopyAndPassesItsNoTrayPath) {
  auto finished = second_start({"--tray-smoke"});
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  EXPECT_NE(finished.err.find("TRAY_OK tray=none close=quit\n"), std::string::npos) << finished.err;
  EXPECT_EQ(wexa_tray_take_request(), 0);  // nothing was handed over
}

// A real X session (Xvfb) that has no tray: the same no-tray path.
TEST_F(HandOff, TraySelfCheckUnderAnXSessionWithoutATray) {
  if (!std::filesystem::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  auto finished =
      run_program("/usr/bin/xvfb-run", {"-a", PELUCLASS_PATH, "--tray-smoke"},
                  {{"PATH", std::getenv("PATH")},
                   {"XDG_RUNTIME_DIR", runtime->path().string()},
                   {"LOCALAPPDATA", data->path().string()},
                   {"HOME", data->path().string()},
                   // The web engine's shared GL context would load Mesa's GLX
                   // driver, whose exit-time allocation the sanitizer reports once
                   // the driver is unloaded; the tray check draws no GL.
                   {"QT_XCB_GL_INTEGRATION", "none"},
                   {"LSAN_OPTIONS", "suppressions=" PELU_SOURCE_DIR "/tests/support/lsan.supp"}});
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  EXPECT_NE(finished.err.find("TRAY_OK tray=none close=quit\n"), std::string::npos) << finished.err;
}

// A classroom smoke that never gets going (a test build's stall); the board's own "--smoke" run
// ends by itself.
TEST_F(HandOff, HungSmokeRunEndsByItsWatchdog) {
  auto finished = second_start({"--classroom-ui-smoke"}, PELUCLASS_PATH,
                               {{"PELU_FAULT_POINT", "classroom_smoke_stalls"}});
  EXPECT_EQ(finished.exit_code, 2);
  EXPECT_TRUE(finished.err.ends_with("SMOKE_TIMEOUT\n")) << finished.err;
  // The log the run named is complete although no quit observer ran.
  const std::string first = finished.err.substr(0, finished.err.find('\n'));
  ASSERT_TRUE(first.starts_with("Media diagnostics: ")) << finished.err;
  std::ifstream in(first.substr(std::string("Media diagnostics: ").size()));
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find(R"("event":"app-start","data":{}})"
                      "\n"),
            std::string::npos)
      << text;
}

// The program as built: the call engine it installs, Qt PDF, and the test video the build placed
// beside it.
TEST_F(HandOff, RuntimeCheckRunsToItsEnd) {
  TempFolder logs;
  auto finished = run_program(PELUCLASS_PATH, {"--windows-runtime-smoke"},
                              {{"WEXA_LOG_DIR", logs.path().string()},
                               {"HOME", data->path().string()},
                               {"QT_QPA_PLATFORM", "offscreen"}});
  std::string lines;
  for (const auto& entry : std::filesystem::directory_iterator(logs.path())) {
    std::ifstream in(entry.path());
    lines.append(std::istreambuf_iterator<char>(in), {});
  }
#ifdef PELU_CALL_WEBRTC
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  EXPECT_NE(lines.find(R"("event":"runtime-smoke","data":{"ok":true,"error":null})"),
            std::string::npos)
      << lines;
#else
  EXPECT_EQ(finished.exit_code, 1) << finished.err;
  EXPECT_NE(lines.find(R"("event":"runtime-smoke","data":{"ok":false,"error":)"
                       R"("Tencent SDK initialization failed"})"),
            std::string::npos)
      << lines;
#endif
  EXPECT_EQ(lines.find("app-start"), std::string::npos);
}

// With no copy running, the launcher becomes the client (the same process, with its arguments),
// which is then the running copy that a later start hands over to.
TEST(LauncherStart, WithNoCopyRunningTheClientStartsWithTheLink) {
  TempFolder runtime, data;
  const std::string link = "peluclass://join?class=first";
  std::vector<std::string> env_text = {
      "PATH=" + std::string(std::getenv("PATH")), "XDG_RUNTIME_DIR=" + runtime.path().string(),
      "HOME=" + data.path().string(), "LOCALAPPDATA=" + data.path().string(),
      "QT_QPA_PLATFORM=offscreen",
      // A closed local port: the start-up connection fails at once.
      "WEXA_CLASSROOM_URL=http://127.0.0.1:9/"};
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = PELUCLASS_PATH, argument = link;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const std::string log = (data.path() / "client.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Up once it answers a hand-over on its socket (the limit only ends a start that never does).
  const std::string folder = (runtime.path() / "PeluClass").string();
  bool answered = false, ended = false;
  int status = 0;
  for (const auto limit = std::chrono::steady_clock::now() + 120s;
       !answered && std::chrono::steady_clock::now() < limit;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    answered = native::hand_over_link(folder.c_str(), "", 1000) == native::HandOver::answered;
    if (!answered) std::this_thread::sleep_for(20ms);
  }
  const auto output = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_FALSE(ended) << output();
  EXPECT_TRUE(answered) << output();
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  EXPECT_EQ(exe, std::filesystem::path(PELUCLASS_CLIENT_PATH)) << ec.message();
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  const std::string arguments(std::istreambuf_iterator<char>(cmdline), {});
  EXPECT_EQ(arguments, program + '\0' + link + '\0');

  ::kill(pid, SIGTERM);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << output();
}

class UpdateSelfTest : public ::testing::Test {
 protected:
  void SetUp() override { service.reset(); }
  std::string key() {
    httplib::Client client("127.0.0.1", service.port());
    auto result = client.Get("/_test/update-key", {{"X-Test-Token", service.test_token()}});
    return result ? Json::parse(result->body)["publicKey"].get<std::string>() : "";
  }
  Finished run(const std::map<std::string, std::string>& variables) {
    std::map<std::string, std::string> environment = {{"PATH", std::getenv("PATH")},
                                                      {"LOCALAPPDATA", data.path().string()},
                                                      {"HOME", data.path().string()}};
    for (const auto& [name, value] : variables) environment[name] = value;
    return run_program(PELUCLASS_PATH, {"--windows-update-smoke", "--material-smoke"}, environment);
  }
  LocalService& service = LocalService::get();
  TempFolder data;
};

TEST_F(UpdateSelfTest, OutcomesAgainstTheLocalFeed) {
  const std::string feed = service.origin() + "/updates/test/appcast.xml";
  const std::string bad = service.origin() + "/updates/test/bad-signature/appcast.xml";
  const std::string localhost =
      "http://localhost:" + std::to_string(service.port()) + "/updates/test/appcast.xml";
  std::string other_key = key();
  other_key[0] = other_key[0] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    int code;
  };
  const Case cases[] = {
      {"verified", {{"WEXA_UPDATE_TEST_URL", feed}, {"WEXA_UPDATE_TEST_PUBLIC_KEY", key()}}, 0},
      {"bad signature",
       {{"WEXA_UPDATE_TEST_URL", bad}, {"WEXA_UPDATE_TEST_PUBLIC_KEY", key()}},
       10},
      {"another key",
       {{"WEXA_UPDATE_TEST_URL", feed}, {"WEXA_UPDATE_TEST_PUBLIC_KEY", other_key}},
       10},
      {"not the loopback address",
       {{"WEXA_UPDATE_TEST_URL", localhost}, {"WEXA_UPDATE_TEST_PUBLIC_KEY", key()}},
       2},
      {"key refused", {{"WEXA_UPDATE_TEST_URL", feed}, {"WEXA_UPDATE_TEST_PUBLIC_KEY", "abc"}}, 2},
      {"nothing set", {}, 2},
  };
  for (const auto& c : cases) {
    const auto before = service.requests_to("/updates/test/package.deb").size();
    auto finished = run(c.variables);
    EXPECT_EQ(finished.exit_code, c.code) << c.name << "\n" << finished.err;
    if (c.code == 2) {
      EXPECT_EQ(service.requests_to("/updates/test/package.deb").size(), before) << c.name;
    }
  }
  // The update self-test ran alone: no "app-start", no material check.
  EXPECT_TRUE(service.requests_to("/v1/auth/config").empty());
}

TEST_F(UpdateSelfTest, AFeedThatNeverAnswersEndsAtTheLimit) {
  service.set_fault({{"path", "/updates/test/appcast.xml"}, {"delayMs", 10'000}});
  base::ManualClock clock;
  auto outcome = std::async(std::launch::async, [&] {
    return native::update_self_test(service.origin() + "/updates/test/appcast.xml", key(), clock);
  });
  while (outcome.wait_for(5ms) != std::future_status::ready) clock.advance_ms(1'000);
  EXPECT_EQ(outcome.get(), 2);
  EXPECT_GE(clock.steady_ms(), 45'000);
}

}  // namespace

namespace {

// The product updater against the local feed: refused key, busy, a verified update announced
// (never run) and kept in a private folder.
class ProductUpdater : public UpdateSelfTest {};

}  // namespace

TEST_F(ProductUpdater, RefusedKeyBusyAndAnnouncedUpdate) {
  gui::App application({.manual_clock = true});
  std::vector<std::tuple<std::string, std::string, bool>> notices;
  native::set_update_ui({[&](const std::string& title, const std::string& text, bool modal) {
    notices.emplace_back(title, text, modal);
  }});
  ScopedEnv service_address("WEXA_CLASSROOM_URL", service.address());
  ScopedEnv local_data("LOCALAPPDATA", data.path().string());
  const std::string feed = "/updates/windows/x64/appcast.xml";
  auto wait_for_notice = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (notices.empty() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };

  // A refused key leaves the updater off: a manual check then asks nobody.
  EXPECT_FALSE(native::start_updater("not a key"));
  EXPECT_FALSE(native::update_started());
  wexa_update_check_with_ui();
  QCoreApplication::processEvents();
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(service.requests_to(feed).empty());

  // While a class is open a manual check is refused with the notice and nothing else.
  EXPECT_EQ(wexa_update_set_busy(1), 0);
  wexa_update_check_with_ui();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], std::make_tuple(std::string("佩露中文"),
                                        std::string("请先离开教室或白板，再更新应用。"), true));
  EXPECT_TRUE(service.requests_to(feed).empty());
  EXPECT_EQ(wexa_update_set_busy(0), 1);
  notices.clear();

  // Started with the feed's key: the silent check finds, verifies and announces the update.
  ASSERT_TRUE(native::start_updater(key()));
  EXPECT_TRUE(native::start_updater(key()));  // a second start changes nothing
  wait_for_notice();
  ASSERT_EQ(notices.size(), 1u);
  const auto kept = data.path() / "PeluClass" / "updates" / "peluclass-0.36.5.deb";
  EXPECT_EQ(std::get<1>(notices[0]),
            "发现新版本 0.36.5，请用系统的软件包工具安装：" + kept.string());
  EXPECT_FALSE(std::get<2>(notices[0]));
  EXPECT_EQ(service.requests_to(feed).size(), 1u);
  EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  wexa_update_cleanup();
  EXPECT_FALSE(native::update_started());
  native::set_update_ui({});
}

namespace {

// Without DISPLAY or QT_QPA_PLATFORM: nothing of these may need the window system.
TEST(CommandLine, AnsweredWithoutADisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    std::string out_begins;
    std::string err_ends;
  };
  const std::string version = "peluclass " + std::string(base::version()) + "\n";
  const std::string usage = "usage: peluclass [OPTION]... [peluclass:LINK]\n";
  const Case cases[] = {
      {"help", {"--help"}, 0, usage, ""},
      {"help after a check", {"--control-smoke", "--help"}, 0, usage, ""},
      {"version", {"--version"}, 0, version, ""},
      {"unknown option", {"--studio", "--no-such-option"}, 2, "", usage},
      {"option with a value", {"--studio=1"}, 2, "", usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    const auto finished = run_program(PELUCLASS_PATH, c.arguments,
                                      {{"PATH", std::getenv("PATH")},
                                       {"HOME", home.path().string()},
                                       {"LOCALAPPDATA", home.path().string()},
                                       {"WEXA_LOG_DIR", home.path().string()}});
    EXPECT_EQ(finished.exit_code, c.code) << finished.err;
    EXPECT_TRUE(finished.out.starts_with(c.out_begins)) << finished.out;
    if (c.code == 0) {
      EXPECT_EQ(finished.err, "");
    } else {
      EXPECT_EQ(finished.out, "");
      EXPECT_TRUE(finished.err.ends_with(c.err_ends)) << finished.err;
    }
  }
  // The help names every self-check the README lists.
  const auto help = run_program(PELUCLASS_PATH, {"--help"}, {{"PATH", std::getenv("PATH")}});
  for (const char* check : {"--email-auth-smoke", "--oidc-provider-smoke", "--material-smoke",
                            "--pdf-view-smoke", "--control-smoke", "--windows-update-smoke"})
    EXPECT_NE(help.out.find(std::string("\n  ") + check + " "), std::string::npos) << check;
}

// As scripts/run starts it, without test controls, the service's feed offers nothing newer: the
// silent check at start finds nothing and logs nothing above info, a manual check says the
// program is up to date, and the test feeds, package and key do not exist.
TEST(QuietService, TheProductFeedOffersNoUpdate) {
  LocalService quiet(std::vector<std::string>{}, false);
  TempFolder data;
  const std::string key = "GUDkPRf5KYlr1JP+t+XADoXpxOTu6sGBDN5mwuqtiFo=";
  auto checked = native::check_feed({quiet.origin() + "/updates/windows/x64/appcast.xml",
                                     *native::parse_public_key(key), "1060", true});
  ASSERT_TRUE(checked.has_value()) << checked.error();
  EXPECT_FALSE(checked->has_value());
  httplib::Client client("127.0.0.1", quiet.port());
  for (const char* path : {"/updates/test/appcast.xml", "/updates/test/bad-signature/appcast.xml",
                           "/updates/test/package.deb", "/_test/update-key"}) {
    auto answer = client.Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }

  // Shared: the updater's threads are detached and may outlive the test.
  struct Loud {
    std::mutex mutex;
    std::vector<std::string> lines;  // guarded by mutex
  };
  auto loud = std::make_shared<Loud>();
  base::log::set_sink([loud](const base::log::Record& record) {
    if (record.level <= base::log::Level::info) return;
    std::lock_guard lock(loud->mutex);
    loud->lines.emplace_back(record.message);
  });
  gui::App application({.manual_clock = true});
  std::vector<std::string> notices;
  native::set_update_ui(
      {[&](const std::string&, const std::string& text, bool) { notices.push_back(text); }});
  ScopedEnv service_address("WEXA_CLASSROOM_URL", quiet.address());
  ScopedEnv local_data("LOCALAPPDATA", data.path().string());
  ASSERT_TRUE(native::start_updater(key));
  wexa_update_check_with_ui();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (notices.empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(notices, std::vector<std::string>{"已是最新版本。"});
  wexa_update_cleanup();
  native::set_update_ui({});
  base::log::set_sink({});
  std::lock_guard lock(loud->mutex);
  EXPECT_TRUE(loud->lines.empty()) << loud->lines.front();
  EXPECT_FALSE(std::filesystem::exists(data.path() / "PeluClass" / "updates"));
}

}  // namespace
