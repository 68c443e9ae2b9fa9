// A call's generated screen recorded while it is shared: the call host's pictures reach the
// running recording in place of the window, and the window comes back when the share ends.
#include <gtest/gtest.h>

#include <QColor>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/base/clock.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/call/wexa_call.h"
#include "desktop/native/media_file.hpp"
#include "desktop/native/wexa.h"
#include "desktop/recorder/fixture.hpp"

namespace native::recorder {
namespace {

using recorder_fixture::SyntheticWindow;
using recorder_fixture::wait_for;

std::int64_t frames_written() {
  return native::recording_status()["frames"].get<std::int64_t>();
}

QColor pixel_at(const native::MediaFrame& f, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * f.width + x) * 4;
  return QColor(f.pixels[at + 2], f.pixels[at + 1], f.pixels[at]);
}

TEST(GeneratedShare, ItsPicturesAreRecordedInPlaceOfTheWindowWhileShared) {
  ScopedEnv quiet("PULSE_SERVER", "unix:/nonexistent/socket");
  TempFolder folder;
  const auto path = folder.path() / "share.mp4";
  SyntheticWindow window;

  base::ManualClock clock{0, 1'000'000};
  auto sdk = std::make_shared<call::FakeCallSdk>();
  sdk->enter_result.reset();
  sdk->exit_reason.reset();
  call::Host* host = call::create_host(
      77, [sdk] { return sdk; }, clock);
  sdk->host_lock = &host->mutex;
  wexa_rtc_enter_room(host, 1, "alice", "sig", "class-7", "", 1, 1, 0, 0);
  host->on_enter_room(50);
  (void)wexa_rtc_status(host);

  ASSERT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 720), 1);
  window.show(recorder_fixture::halves(1280, 720, Qt::red, Qt::red));
  ASSERT_TRUE(wait_for([] { return frames_written() >= 8; }));
  // Each status poll, 200 ms later on the host's clock, sends the next generated picture.
  auto share_for = [&](std::int64_t frames) {
    const std::int64_t until = frames_written() + frames;
    return wait_for([&] {
      clock.advance_ms(200);
      (void)wexa_rtc_status(host);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return frames_written() >= until;
    });
  };
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 0), 1);
  (void)wexa_rtc_status(host);
  const std::int64_t shared_from = frames_written();
  ASSERT_TRUE(share_for(30));
  const std::int64_t shared_to = frames_written();
  wexa_rtc_stop_screen_share(host);
  ASSERT_TRUE(wait_for([&] { return frames_written() >= shared_to + 15; }));
  const std::int64_t last = frames_written();
  wexa_recording_stop();
  wexa_rtc_destroy_host(host);
  ASSERT_EQ(native::recording_status()["error"], "");

  auto picture_of_frame = [&](std::int64_t frame) {
    auto f = media_read_frame(path.string(), static_cast<std::uint64_t>(frame * 1000 / 15));
    EXPECT_TRUE(f && f->width == 1280 && f->height == 720);
    return f;
  };
  // Before and after the share the window's red; during it the generated screen's grey bands
  // of 160 columns, dark and light by turns.
  for (const std::int64_t frame : {shared_from / 2, (shared_to + last) / 2 + 4}) {
    const auto f = picture_of_frame(frame);
    if (!f) continue;
    const QColor c = pixel_at(*f, 640, 360);
    EXPECT_GT(c.red(), 200) << frame << " " << c.name().toStdString();
    EXPECT_LT(c.green(), 60) << frame << " " << c.name().toStdString();
  }
  const auto shared = picture_of_frame((shared_from + shared_to) / 2);
  ASSERT_TRUE(shared);
  int matched = 0;
  for (std::uint32_t band = 0; band < 8; ++band) {
    const QColor c = pixel_at(*shared, band * 160 + 80, 360);
    const int grey = band % 2 == 0 ? 56 : 102;  // luma 64 and 104 in full range
    matched += std::abs(c.red() - grey) < 14 && std::abs(c.green() - grey) < 14 &&
               std::abs(c.blue() - grey) < 14;
  }
  // The moving bar covers one band's centre at most.
  EXPECT_GE(matched, 7) << "the window, not the generated screen, is recorded during the share";
}

}  // namespace
}  // namespace native::recorder
