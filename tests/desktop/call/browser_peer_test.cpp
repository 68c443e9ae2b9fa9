// A WebRTC stack we did not write in the same room as the call host: Qt WebEngine's browser
// with fake devices runs a page that speaks the server's own API (browser_peer.html), beside a
// real call host, both on the service's own Janus in a network namespace of this process. Each
// side decodes the other's picture, hears its sound, takes its room messages and sees its share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/wexa_call.h"
#include "janus/janus_child.hpp"
#include "support/call/media_namespace.hpp"

namespace native::call {
namespace {

using nlohmann::json;

// The namespace before any thread (the browser starts many), then the application.
class BrowserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!janus_child::installed()) return;
    ready = testing_support::make_media_namespace(&why);
    if (!ready) return;
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // the tests run as root
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream --disable-gpu "
           "--autoplay-policy=no-user-gesture-required",
           1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app.reset(); }

  static inline bool ready = false;
  static inline std::string why;

 private:
  int argc = 1;
  char name[24] = "test_call_browser";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new BrowserEnvironment);

// The browser's page; its camera and microphone are granted as a person would.
class BrowserPeer {
 public:
  BrowserPeer(const std::string& ws, const std::string& token, const std::string& room,
              const std::string& pin, const std::string& user)
      : profile_(new QWebEngineProfile()), page_(new QWebEnginePage(profile_)) {
    QObject::connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
                     [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                       page_->setFeaturePermission(origin, feature,
                                                   QWebEnginePage::PermissionGrantedByUser);
                     });
    QUrl url = QUrl::fromLocalFile(BROWSER_PEER_PAGE);
    // Every value percent-encoded: the page's reader takes a bare "+" (tokens hold them) for a
    // space.
    QByteArray query;
    for (const auto& [k, v] :
         {std::pair{"ws", ws}, {"token", token}, {"room", room}, {"pin", pin}, {"user", user}}) {
      if (!query.isEmpty()) query += '&';
      query += QByteArray(k) + '=' + QUrl::toPercentEncoding(QString::fromStdString(v));
    }
    url.setQuery(QString::fromLatin1(query));
    page_->load(url);
  }
  ~BrowserPeer() {
    delete page_;
    delete profile_;
  }
  BrowserPeer(const BrowserPeer&) = delete;
  BrowserPeer& operator=(const BrowserPeer&) = delete;

  // The page's last reported state; asks for the next one.
  const json& state() {
    page_->runJavaScript("window.peerState ? window.peerState() : '{}'", [this](const QVariant& v) {
      const auto parsed = json::parse(v.toString().toStdString(), nullptr, false);
      if (!parsed.is_discarded()) state_ = parsed;
    });
    return state_;
  }

 private:
  QWebEngineProfile* profile_;
  QWebEnginePage* page_;
  json state_ = json::object();
};

class BrowserPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!janus_child::installed()) GTEST_SKIP() << "janus is not installed";
    ASSERT_TRUE(BrowserEnvironment::ready) << BrowserEnvironment::why;
    janus_child::Config config;
    config.address = testing_support::kMediaAddress;
    config.interface_name = testing_support::kMediaInterface;
    config.template_dir = JANUS_TEMPLATE_DIR;
    std::string error;
    ASSERT_TRUE(janus_.start(config, &error)) << error;
    ASSERT_TRUE(janus_.create_room("class-9", "pin-9", &error)) << error;
    const std::string url = janus_.url();
    host_ = create_host(
        1,
        [url] {
          return std::make_shared<webrtc::engine::WebRtcCallSdk>(webrtc::engine::Options{url});
        },
        base::system_clock());
  }
  void TearDown() override {
    browser_.reset();
    if (host_ != nullptr) wexa_rtc_destroy_host(host_);
    janus_.stop();
  }

  // Polls the host and the page, running the browser's events, until `done` or the limit.
  bool poll_until(const std::function<bool()>& done, int limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      status_ = json::parse(wexa_rtc_status(host_));
      page_ = browser_->state();
      if (done()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
  }
  std::uint64_t count(const char* key) const {
    return status_.contains(key) && status_[key].is_number() ? status_[key].get<std::uint64_t>()
                                                             : 0;
  }
  double browser_figure(const char* what, const std::string& who) const {
    return page_.contains(what) && page_[what].contains(who) ? page_[what][who].get<double>() : 0;
  }
  std::string evidence() const {
    return "host: " + status_.dump() + "\nbrowser: " + page_.dump() + "\n" + janus_.log_problems();
  }

  janus_child::JanusServer janus_;
  Host* host_ = nullptr;
  std::unique_ptr<BrowserPeer> browser_;
  json status_ = json::object();
  json page_ = json::object();
};

TEST_F(BrowserPeerTest, EachSideSeesHearsMessagesAndSeesTheOthersShare) {
  const std::string token = janus_.token();
  wexa_rtc_enter_room(host_, 1, "bob", token.c_str(), "class-9", "pin-9", 1, 1, 1, 1);
  browser_ =
      std::make_unique<BrowserPeer>(janus_.url(), janus_.token(), "class-9", "pin-9", "erin");
  ASSERT_TRUE(poll_until([&] { return page_.value("joined", false); }, 20000)) << evidence();

  // Pictures and sound both ways.
  ASSERT_TRUE(poll_until(
      [&] {
        return count("remoteFrames") > 5 && count("decodedAudioFrames") > 20 &&
               browser_figure("frames", "bob") > 5 && browser_figure("audio", "bob") > 48000 &&
               browser_figure("loudness", "bob") > 0.01;
      },
      20000))
      << evidence();
  EXPECT_EQ(status_["remoteUser"], "erin");

  // Room messages both ways, named by the feed they came on.
  const std::string text = "hello from bob";
  bool host_got = false;
  bool browser_got = false;
  ASSERT_TRUE(poll_until(
      [&] {
        (void)wexa_rtc_send_message(host_, 5, reinterpret_cast<const std::uint8_t*>(text.data()),
                                    static_cast<std::uint32_t>(text.size()));
        char who[513] = {};
        std::vector<std::uint8_t> data(910);
        while (const auto n =
                   wexa_rtc_receive_message(host_, 5, who, sizeof who, data.data(), 910)) {
          EXPECT_EQ(std::string(who), "erin");
          EXPECT_EQ(std::string(data.begin(), data.begin() + n), "hello from erin");
          host_got = true;
        }
        for (const auto& m : page_.value("messages", json::array())) {
          if (m.value("from", "") == "bob" && m.value("command", 0) == 5 &&
              m.value("text", "") == text) {
            browser_got = true;
          }
        }
        return host_got && browser_got;
      },
      15000))
      << "host got: " << host_got << " browser got: " << browser_got << "\n"
      << evidence();

  // The browser's share reaches the host as the sub stream.
  std::vector<unsigned char> pixels(1920 * 1080 * 4);
  ASSERT_TRUE(poll_until(
      [&] {
        int w = 0;
        int h = 0;
        std::uint64_t seq = 0;
        return status_.value("remoteScreen", "") == "erin" &&
               wexa_rtc_screen_frame(host_, 0, pixels.data(),
                                     static_cast<std::uint32_t>(pixels.size()), &w, &h, &seq) > 0;
      },
      20000))
      << evidence();

  // The host's share reaches the browser.
  auto& engine = *host_->cloud;
  ShareTarget target;
  target.kind = ShareTarget::Kind::synthetic;
  target.name = "Notes";
  engine.select_screen_capture_target(target);
  engine.start_screen_capture(EncoderParams{114, true, 10, 1200, 300, false});
  host_->sharing = true;  // as the start entry sets it
  ASSERT_TRUE(poll_until([&] { return browser_figure("frames", "bob\x1fscreen") > 3; }, 20000))
      << evidence();
  EXPECT_TRUE(page_.value("errors", json::array()).empty()) << evidence();
}

}  // namespace
}  // namespace native::call
