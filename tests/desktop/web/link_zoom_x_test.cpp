// A web link page taken into operation on a private X server, read back from the server's screen
// on every turn of the event loop: no frame may show it at another zoom than its placement's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "desktop/native/wexa.h"
// Last: Xlib's macros would reach the headers above.
#include "support/call/engine_on_x.hpp"

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX("800x400x24"));

// A red band 512 units wide and 100 high on white: at zoom 0.5 it covers 256 × 50 pixels.
constexpr const char* kBandPage =
    "<!doctype html><html><head><style>html,body{margin:0;background:#fff}"
    "div{width:512px;height:100px;background:#f00}</style></head><body><div></div></body></html>";

bool red(QRgb p) {
  return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

TEST(WebHostOnX, AnOperatedLinkPageShowsNoFrameAtAnotherZoomEachTimeItIsOperated) {
  ASSERT_TRUE(testing_support::EngineOnX::display());
  QWidget window;
  window.setStyleSheet("background:#0000ff");
  window.setGeometry(0, 0, 800, 400);
  window.show();
  void* p = wexa_web_create(static_cast<std::intptr_t>(window.winId()),
                            "https://pelu-web-selftest.invalid/z", kBandPage, "", 0, 768);
  ASSERT_TRUE(p);
  const auto status = [&] { return nlohmann::json::parse(wexa_web_status(p)); };
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status()["ready"] == true && status()["frames"] > 0; }, 30000));

  // Operated over 512 × 384 (zoom 0.5), let go, then operated again over 768 × 576 (zoom 0.75).
  for (const double zoom : {0.5, 0.75}) {
    SCOPED_TRACE(zoom);
    const int band_w = static_cast<int>(512 * zoom), band_h = static_cast<int>(100 * zoom);
    int shown = 0, wrong = 0;
    QElapsedTimer clock;
    clock.start();
    while (shown < 40 && clock.elapsed() < 30000) {
      wexa_web_place(p, 0, 0, 1024 * zoom, 768 * zoom, 0, 0, 800, 400, 3);
      QCoreApplication::processEvents();
      const QImage s = testing_support::x_screen(testing_support::EngineOnX::display(), 520, 120);
      if (red(s.pixel(band_w / 5, band_h / 2))) ++shown;
      if (red(s.pixel(band_w + 20, band_h + 10))) ++wrong;  // inside the band only at zoom 1
    }
    EXPECT_EQ(shown, 40) << "the operated page never showed its band at its zoom";
    EXPECT_EQ(wrong, 0) << "frames showed the page at zoom 1";
    wexa_web_action(p, 0);
    ASSERT_EQ(status()["interactive"], false);
  }
  wexa_web_close(p);
}

}  // namespace
