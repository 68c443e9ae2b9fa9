// A website page inside the product window, end to end offscreen: a loopback website made at
// test time, the embedded app page placed in the window, its token requests answered through
// the bridge, the site bar's title, a page kept on the website, and no answer for a page off the
// origin it was opened for.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <map>

#include "desktop/native/web/engine.hpp"
#include "desktop/native/web/page.hpp"
#include "desktop/native/wexa.h"
#include "desktop/scene/web_engine_environment.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using namespace std::chrono_literals;
using Cx = ProductRoot::Cx;

// The engine is prepared before the program's one application object, which outlives every
// case: the engine cannot start again once an application object it ran under is gone.
const auto* const engine = ::testing::AddGlobalTestEnvironment(new scene::testing::Engine);

// Pages by path: "/study/learn/" asks for two tokens and shows how many came back,
// "/study/homework/" shows the id of its query with its token, "/away/"
// moves to another origin of the same server; every request is counted by its path.
class Website {
 public:
  Website() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          const QByteArray path = request.split(' ').value(1);
          ++requests_[path.toStdString()];
          const QByteArray body = page(path);
          s->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: "
              "no-store\r\nConnection: close\r\nContent-Length: " +
              QByteArray::number(body.size()) + "\r\n\r\n" + body);
          s->disconnectFromHost();
        });
      }
    });
  }
  std::string base() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
  }
  int requests(const std::string& path) const {
    const auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
  }

 private:
  QByteArray page(const QByteArray& path) const {
    if (path.startsWith("/study/learn/"))
      return "<!doctype html><meta charset=utf-8><title>课程 · 佩露中文</title><script>"
             "let got = 0;"
             "const seen = () => { got++; document.title = '已取到 ' + got + ' · 佩露中文'; };"
             "peluApp.token().then(seen, seen); peluApp.token().then(seen, seen);"
             "</script>";
    // Shows the homework id of its query once its token came.
    if (path.startsWith("/study/homework/"))
      return "<!doctype html><meta charset=utf-8><title>作业</title><script>"
             "const id = new URLSearchParams(location.search).get('id');"
             "peluApp.token().then(() => { document.title = '作业 ' + id + ' · 已取到'; },"
             " () => { document.title = '作业 ' + id + ' · 没有'; });"
             "</script>";
    if (path.startsWith("/away/"))
      return "<!doctype html><title>away</title><script>location.href = 'http://localhost:" +
             QByteArray::number(server_.serverPort()) + "/elsewhere';</script>";
    return "<!doctype html><title>elsewhere</title>";
  }
  QTcpServer server_;
  std::map<std::string, int> requests_;
};

class SitePageTest : public ProductFixture {
 protected:
  // Lets the page, the bridge and the view's poll run until `done`; false if it never holds.
  template <class Done>
  bool run_until(Done done, int rounds = 600) {
    for (int round = 0; round < rounds; ++round) {
      // The page's own process answers through Qt's event loop: let it run a little.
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
  // Lets only the page's engine run, not the view's poll, until `done`.
  template <class Done>
  static bool engine_until(Done done) {
    for (int round = 0; round < 600; ++round) {
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
      if (done()) return true;
    }
    return false;
  }
  // Ends the page's renderer process as a crash would.
  void kill_renderer() {
    auto* page = static_cast<native::web::Page*>(view().page->handle());
    const qint64 pid = page->view()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  native::WebStatus engine_status() { return native::web_page_state(*view().page); }
};

TEST_F(SitePageTest, ThePageGetsItsTokensOnTheWebsiteAndNothingElsewhere) {
  Website website;
  ::setenv("WEXA_WEBSITE_URL", website.base().c_str(), 1);
  open();
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Record, ""};
    r.open_practice_page(r.user()->id, "b1", cx);
  });
  ASSERT_TRUE(state().site_page);
  EXPECT_EQ(view().start_data.dump(),
            Json({{"origin", website.base().substr(0, website.base().size() - 1)},
                  {"apiBase", service.address().substr(0, service.address().size() - 1)},
                  {"tenantId", service.tenant()}})
                .dump());
  settle();
  ASSERT_TRUE(view().page) << view().failure;
  ASSERT_TRUE(run_until([&] { return view().page_status.title == "已取到 2 · 佩露中文"; }))
      << view().page_status.title << " " << view().page_status.url << " ready "
      << view().page_status.ready << " answers " << view().answers_posted;
  EXPECT_EQ(view().answers_posted, 2u);
  const std::string dump = driver->dump();
  EXPECT_NE(dump.find("\"已取到 2\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("工作台  /  首页"), std::string::npos);  // a teacher's Record is home
  // The page is placed over the view's area, below the header and the site bar.
  const auto area = driver->bounds("site-page");
  ASSERT_TRUE(area);
  EXPECT_GE(area->origin.y, 60 + 52);

  // Back: the route it came from, the page dropped.
  ASSERT_TRUE(driver->click("site-back"));
  settle();
  EXPECT_EQ(state().route.page, ProductRoute::Page::Record);
  EXPECT_FALSE(state().site_page);

  // A page that tries to leave the website stays on it (the host refuses the navigation); and
  // an answer is handed over only while the page's address is on the origin it was opened for.
  const std::string away = website.base() + "away/";
  with_root(
      [&](ProductRoot& r, Cx& cx) { r.open_site_page(*base::Url::parse(away), std::nullopt, cx); });
  settle();
  ASSERT_TRUE(view().page) << view().failure;
  ASSERT_TRUE(run_until([&] { return view().page_status.title == "away"; }));
  // Given a second to go, it is still here.
  EXPECT_FALSE(run_until([&] { return view().page_status.title == "elsewhere"; }, 20));
  EXPECT_EQ(view().page_status.url.rfind(website.base(), 0), 0u) << view().page_status.url;
  const Json answer = {{"type", "token"}, {"id", 1}, {"token", "secret"}};
  app.update(*state().site_page, [&](site::SitePage& v, site::SitePage::Cx&) {
    const Json opened_for = v.start_data;
    v.start_data["origin"] = "http://localhost:1";
    v.deliver(answer);
    EXPECT_EQ(v.answers_posted, 0u);
    v.start_data = opened_for;
    v.deliver(answer);
    EXPECT_EQ(v.answers_posted, 1u);
  });
  ::unsetenv("WEXA_WEBSITE_URL");
}

// The student's reviewed homework opens its study page on the website, the homework's id in the
// query, and the page gets its token there.
TEST_F(SitePageTest, AStudentsHomeworkOpensItsStudyPageWithItsId) {
  constexpr const char* kHomework = "f1e2d3c4-b5a6-4978-8695-a4b3c2d1e0f9";
  Website website;
  ::setenv("WEXA_WEBSITE_URL", website.base().c_str(), 1);
  open();
  sign_in("student");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Homework, ""};
    r.load_own_study_data(cx);
  });
  settle();
  ASSERT_TRUE(driver->click("family-homework-done")) << driver->dump();
  driver->draw();
  ASSERT_TRUE(driver->click("family-homework-see")) << driver->dump();
  settle();
  ASSERT_TRUE(state().site_page);
  ASSERT_TRUE(view().page) << view().failure;
  const std::string title = std::string("作业 ") + kHomework + " · 已取到";
  ASSERT_TRUE(run_until([&] { return view().page_status.title == title; }))
      << view().page_status.title << " " << view().page_status.url;
  EXPECT_EQ(website.requests(std::string("/study/homework/?id=") + kHomework), 1);
  ::unsetenv("WEXA_WEBSITE_URL");
}

// Two renderer crashes between two polls of the view: it reloads the page once, and later
// polls leave the reloaded page alone.
TEST_F(SitePageTest, TwoCrashesBetweenPollsReloadThePageOnce) {
  Website website;
  ::setenv("WEXA_WEBSITE_URL", website.base().c_str(), 1);
  open();
  sign_in("teacher");
  const std::string address = website.base() + "crash/";
  with_root([&](ProductRoot& r, Cx& cx) {
    r.open_site_page(*base::Url::parse(address), std::nullopt, cx);
  });
  settle();
  ASSERT_TRUE(view().page) << view().failure;
  ASSERT_TRUE(run_until([&] { return view().page_status.ready; }));
  ASSERT_EQ(website.requests("/crash/"), 1);

  kill_renderer();
  ASSERT_TRUE(engine_until([&] { return engine_status().crashes == 1; }));
  // Brought back by hand, the view still not having looked, then lost again.
  wexa_web_action(view().page->handle(), 1);
  ASSERT_TRUE(engine_until([&] { return engine_status().ready; }));
  ASSERT_EQ(website.requests("/crash/"), 2);
  kill_renderer();
  ASSERT_TRUE(engine_until([&] { return engine_status().crashes == 2; }));
  EXPECT_EQ(view().page_status.crashes, 0u);

  ASSERT_TRUE(run_until([&] { return engine_status().ready && website.requests("/crash/") == 3; }))
      << website.requests("/crash/") << " " << engine_status().error;
  // A second of polls more: no further reload.
  EXPECT_FALSE(run_until([&] { return website.requests("/crash/") > 3; }, 20));
  EXPECT_EQ(view().page_status.crashes, 2u);
  EXPECT_TRUE(view().page_status.ready);
  EXPECT_EQ(view().page_status.error, "");
  ::unsetenv("WEXA_WEBSITE_URL");
}

}  // namespace
}  // namespace product::testing
