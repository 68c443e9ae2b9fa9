// The recording session through its entries, the desktop's wrappers and with a clock the test
// moves: the status, the refusals, the start limit, a synthetic recording read back with the
// media-file probe, the frame clock's repeats, black frames, a crop that re-renders, shared
// pictures, the window exclusion and the framework window's own frames.
#include <gtest/gtest.h>

#include <dirent.h>
#include <QPalette>
#include <QWidget>
#include <cmath>

#include "desktop/gui/harness.hpp"
#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/native/recorder/session.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/recorder/fixture.hpp"

namespace native::recorder {
namespace {

using recorder_fixture::SyntheticWindow;
using recorder_fixture::wait_for;

Json status() {
  return native::recording_status();
}

std::string thread_names() {
  std::string names;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.')
        names += recorder_fixture::read_file(std::string("/proc/self/task/") + e->d_name + "/comm");
    ::closedir(dir);
  }
  return names;
}

// No sound server: the recording's sound is the microphone alone.
struct NoSoundServer {
  ScopedEnv server{"PULSE_SERVER", "unix:/nonexistent/socket"};
};

TEST(RecordingEntries, StatusAndRefusals) {
  NoSoundServer quiet;
  EXPECT_STREQ(
      wexa_recording_status(),
      R"({"active":false,"appAudioMs":0,"error":"","frames":0,"lines":0,"micAudioMs":0,"restarts":0})");
  wexa_recording_stop();  // nothing to stop
  wexa_recording_set_crop(1, 2, 3, 4);
  EXPECT_EQ(status()["error"], "");

  TempFolder folder;
  const std::string path = (folder.path() / "class.mp4").string();
  SyntheticWindow window;
  struct Case {
    std::intptr_t window;
    const char* path;
  };
  for (const Case& c : {Case{0, path.c_str()}, Case{0x7777, path.c_str()}, Case{window.id, ""},
                        Case{window.id, nullptr}}) {
    EXPECT_EQ(wexa_recording_start(c.window, c.path, 0, 0, 0, 0, 720), 0);
    EXPECT_EQ(status()["error"], "no window or path");
    EXPECT_EQ(status()["active"], false);
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  // Below 720 lines there is no size to record at, and no file is left.
  EXPECT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 700), 0);
  EXPECT_EQ(status()["error"], "no size to record at");
  EXPECT_FALSE(std::filesystem::exists(path));

  // An existing file is never written over.
  std::ofstream(path) << "keep";
  EXPECT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 720), 0);
  EXPECT_EQ(status()["error"].get<std::string>().rfind("recording file failed (0x", 0), 0u)
      << status().dump();
  EXPECT_EQ(recorder_fixture::read_file(path), "keep");
}

TEST(RecordingSession, SecondStartIsRefusedAndStopJoinsEveryThread) {
  NoSoundServer quiet;
  TempFolder folder;
  const auto first = folder.path() / "first.mp4", second = folder.path() / "second.mp4";
  SyntheticWindow window;
  window.show(recorder_fixture::halves(320, 200, Qt::red, Qt::blue));
  ASSERT_EQ(wexa_recording_start(window.id, first.c_str(), 0, 0, 0, 0, 2160), 1) << status().dump();
  const Json running = status();
  EXPECT_EQ(running["active"], true);
  EXPECT_EQ(running["lines"], 1080);  // no hardware encoder: 2160 and 1440 are refused
  EXPECT_EQ(running["error"], "");
  EXPECT_EQ(running["path"], first.string());  // the uploads leave this file alone

  EXPECT_EQ(wexa_recording_start(window.id, second.c_str(), 0, 0, 0, 0, 720), 0);
  EXPECT_FALSE(native::recording_start(window.id, second.string(), {0, 0, 100, 100}, 720));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(status()["active"], true);  // the first one runs on, its status unchanged
  EXPECT_EQ(status()["lines"], 1080);

  ASSERT_TRUE(wait_for([] { return status()["frames"].get<int>() >= 2; }));
  EXPECT_NE(thread_names().find("rec-capture"), std::string::npos) << thread_names();
  EXPECT_NE(thread_names().find("rec-sound"), std::string::npos);
  wexa_recording_stop();
  const Json done = status();
  EXPECT_EQ(done["active"], false);
  EXPECT_GE(done["frames"].get<int>(), 1);
  // Every thread of the recording, and those its encoders started, has been joined.
  EXPECT_EQ(thread_names().find("rec-"), std::string::npos) << thread_names();
  const Json facts = media_probe(first.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  EXPECT_EQ(facts["width"], 1920);
  EXPECT_EQ(facts["height"], 1080);
  EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(RecordingSession, AStartThatTakesTooLongIsAbandonedAndItsFileRemoved) {
  NoSoundServer quiet;
  TempFolder folder;
  const auto slow = folder.path() / "slow.mp4", next = folder.path() / "next.mp4";
  SyntheticWindow window;  // never draws: the start waits 250 ms for a first picture
  StartOptions options;
  options.start_limit = std::chrono::milliseconds(1);
  EXPECT_EQ(start_recording(window.id, slow.c_str(), {}, 720, options), 0);
  EXPECT_EQ(status()["error"], "the capture did not start within 5 s");
  EXPECT_EQ(status()["active"], false);

  // A new start is possible at once.
  ASSERT_EQ(wexa_recording_start(window.id, next.c_str(), 0, 0, 0, 0, 720), 1);
  wexa_recording_stop();
  EXPECT_EQ(status()["error"], "");

  // The given-up capture ends by itself and takes its file with it.
  join_abandoned();
  EXPECT_FALSE(std::filesystem::exists(slow));
  EXPECT_TRUE(std::filesystem::exists(next));
}

// A recording driven by a clock the test moves, in steps of 20 ms; each step waits until the
// recorder has written what is due.
class ManualRecording {
 public:
  ManualRecording(const std::filesystem::path& path, std::intptr_t window, int lines = 720) {
    StartOptions options;
    options.clock = &clock_;
    started_ = start_recording(window, path.c_str(), {}, lines, options) == 1;
    recording_ = current_recording();
  }
  bool started() const { return started_ && recording_; }
  Recording& recording() { return *recording_; }
  std::int64_t ms() const { return clock_.steady_ms(); }
  // Moves the clock; true when the frames and sound due by then were written.
  bool advance(std::int64_t delta_ms) {
    clock_.advance_ms(delta_ms);
    const std::int64_t now = clock_.steady_ms();
    const std::int64_t frames = now * 15 / 1000 + 1;
    const std::int64_t sound = now * 48 / 960 * 960;
    return wait_for([&] {
      return status()["frames"].get<std::int64_t>() >= frames &&
             recording_->sound_frames() >= sound;
    });
  }

 private:
  base::ManualClock clock_;
  bool started_ = false;
  std::shared_ptr<Recording> recording_;
};

std::vector<std::int16_t> sine(int frames, int rate, double hz, double amplitude, int& phase) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i, ++phase)
    out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * phase / rate)));
  return out;
}

TEST(RecordingSession, ThreeSecondsReadBackWithTheProbe) {
  NoSoundServer quiet;
  TempFolder folder;
  struct Case {
    const char* name;
    bool microphone;
  };
  for (const Case& c : {Case{"sine", true}, Case{"silence", false}}) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / (std::string(c.name) + ".mp4");
    SyntheticWindow window;
    window.show(recorder_fixture::halves(1300, 900, Qt::white, Qt::darkGreen));
    ManualRecording rec(path, window.id);
    ASSERT_TRUE(rec.started()) << status().dump();
    int phase = 0;
    // The call's microphone: 16 kHz mono, a little ahead of the recording as it arrives; a
    // half-scale sine (-9.0 dB; AAC itself takes a full-scale one down to about -3.5).
    if (c.microphone) {
      const auto ahead = sine(1600, 16000, 440, 0.5, phase);
      call::feed_recording_microphone(ahead.data(), ahead.size(), 16000, 1);
    }
    for (int step = 1; step <= 150; ++step) {
      if (c.microphone) {
        const auto pcm = sine(320, 16000, 440, 0.5, phase);
        call::feed_recording_microphone(pcm.data(), pcm.size(), 16000, 1);
      }
      if (step % 5 == 0)
        window.show(
            recorder_fixture::halves(1300, 900, step % 10 ? Qt::white : Qt::gray, Qt::darkGreen));
      ASSERT_TRUE(rec.advance(20)) << step << " " << status().dump();
    }
    EXPECT_EQ(status()["active"], true);
    wexa_recording_stop();
    const Json done = status();
    EXPECT_EQ(done["active"], false);
    EXPECT_EQ(done["frames"], 46);  // frames 0 to 45: the last one is due at exactly 3 s
    EXPECT_EQ(done["appAudioMs"], 0);
    EXPECT_NEAR(done["micAudioMs"].get<double>(), c.microphone ? 3100 : 0, 1);
    EXPECT_EQ(done["error"], "");

    const Json facts = media_probe(path.string());
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    EXPECT_EQ(facts["width"], 1280);
    EXPECT_EQ(facts["height"], 720);
    EXPECT_NEAR(facts["videoFrames"].get<int>(), 46, 1);
    EXPECT_NEAR(facts["durationMs"].get<int>(), 3067, 60);
    EXPECT_NEAR(facts["audioMs"].get<int>(), 3067, 60);  // continuous sound to the video's end
    const auto& loudness = facts["loudness"];
    ASSERT_EQ(loudness.size(), 4u) << facts.dump();
    for (std::size_t k = 1; k < 3; ++k)  // the whole seconds inside
      EXPECT_NEAR(loudness[k].get<double>(), c.microphone ? -9.0 : -100.0, 0.3) << facts.dump();
  }
}

TEST(RecordingSession, RepeatsBlackFramesWithoutAPictureAndRerendersANewCrop) {
  NoSoundServer quiet;
  TempFolder folder;
  {
    const auto path = folder.path() / "black.mp4";
    SyntheticWindow window;  // never draws
    ManualRecording rec(path, window.id);
    ASSERT_TRUE(rec.started()) << status().dump();
    ASSERT_TRUE(rec.advance(1000));
    EXPECT_EQ(status()["frames"], 16);  // a one-second stall: 15 frames at once after frame 0
    wexa_recording_stop();
    const auto frame = media_read_frame(path.string(), 500);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 1280u);
    int bright = 0;
    for (std::size_t i = 0; i + 3 < frame->pixels.size(); i += 4)
      bright += frame->pixels[i] > 8 || frame->pixels[i + 1] > 8 || frame->pixels[i + 2] > 8;
    EXPECT_EQ(bright, 0);
  }
  {
    const auto path = folder.path() / "crop.mp4";
    SyntheticWindow window;
    ManualRecording rec(path, window.id);
    ASSERT_TRUE(rec.started()) << status().dump();
    // One picture only: red left, blue right, 200 x 100.
    window.show(recorder_fixture::halves(200, 100, Qt::red, Qt::blue));
    ASSERT_TRUE(rec.advance(1000));
    wexa_recording_set_crop(100, 0, 100, 100);  // the blue half
    ASSERT_TRUE(rec.advance(1000));
    wexa_recording_stop();
    auto pixel = [](const MediaFrame& f, int x, int y) {
      const std::size_t at = (static_cast<std::size_t>(y) * f.width + x) * 4;
      return QColor(f.pixels[at + 2], f.pixels[at + 1], f.pixels[at]);
    };
    const auto before = media_read_frame(path.string(), 500);
    const auto after = media_read_frame(path.string(), 1900);
    ASSERT_TRUE(before && after);
    // Before: 200 x 100 fitted to 1280 x 640; after: 100 x 100 fitted to 720 x 720 at x 280.
    EXPECT_GT(pixel(*before, 320, 360).red(), 200);
    EXPECT_GT(pixel(*before, 960, 360).blue(), 200);
    EXPECT_LT(pixel(*before, 640, 10).blue(), 30);  // the band above
    EXPECT_GT(pixel(*after, 320, 360).blue(), 200);
    EXPECT_LT(pixel(*after, 320, 360).red(), 40);
    EXPECT_LT(pixel(*after, 100, 360).blue(), 30);  // the band beside
  }
}

TEST(RecordingSession, SharedPicturesReplaceTheWindowAndEmptyOnesAreSkipped) {
  NoSoundServer quiet;
  TempFolder folder;
  const auto path = folder.path() / "share.mp4";
  SyntheticWindow window;
  ManualRecording rec(path, window.id);
  ASSERT_TRUE(rec.started()) << status().dump();
  window.show(recorder_fixture::halves(160, 90, Qt::red, Qt::red));
  ASSERT_TRUE(rec.advance(500));
  call::set_share_source({.shared_frames = true});
  // An I420 picture of 64 x 36: luma 41, U 240, V 110 is a strong blue.
  std::vector<std::uint8_t> i420(64 * 36 * 3 / 2, 0);
  std::fill(i420.begin(), i420.begin() + 64 * 36, 41);
  std::fill(i420.begin() + 64 * 36, i420.begin() + 64 * 36 * 5 / 4, 240);
  std::fill(i420.begin() + 64 * 36 * 5 / 4, i420.end(), 110);
  rec.recording().hand_shared_frame(nullptr, 64, 36);
  rec.recording().hand_shared_frame(i420.data(), 0, 36);
  rec.recording().hand_shared_frame(i420.data(), 64, 36);
  ASSERT_TRUE(rec.advance(500));
  call::set_share_source({});
  ASSERT_TRUE(rec.advance(500));
  wexa_recording_stop();
  EXPECT_EQ(status()["error"], "");
  auto centre = [&](std::int64_t ms) {
    const auto f = media_read_frame(path.string(), ms);
    EXPECT_TRUE(f);
    if (!f) return QColor();
    const std::size_t at = (360u * f->width + 640) * 4;
    return QColor(f->pixels[at + 2], f->pixels[at + 1], f->pixels[at]);
  };
  EXPECT_GT(centre(300).red(), 200);
  EXPECT_GT(centre(800).blue(), 180);
  EXPECT_LT(centre(800).red(), 60);
}

}  // namespace
}  // namespace native::recorder

namespace native::recorder {
namespace {

TEST(RecordingSession, HidesOurWindowsWhileAScreenIsSharedAndRecorded) {
  NoSoundServer quiet;
  TempFolder folder;
  std::vector<bool> applied;
  call::set_window_exclusion_hook([&](bool v) { applied.push_back(v); });
  SyntheticWindow window;
  call::set_share_source({.monitor = 7});
  // A failed start shows them again.
  EXPECT_EQ(wexa_recording_start(window.id, "", 0, 0, 0, 0, 720), 0);
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));
  EXPECT_FALSE(call::own_windows_excluded());
  // A start hides them; a stop while the screen is still shared keeps them hidden.
  const auto path = folder.path() / "screen.mp4";
  ASSERT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 720), 1);
  EXPECT_TRUE(call::own_windows_excluded());
  EXPECT_TRUE(call::recording_active());
  wexa_recording_stop();
  EXPECT_FALSE(call::recording_active());
  EXPECT_TRUE(call::own_windows_excluded());
  // With nothing shared, the next start shows them.
  call::set_share_source({});
  ASSERT_EQ(wexa_recording_start(window.id, (folder.path() / "b.mp4").c_str(), 0, 0, 0, 0, 720), 1);
  EXPECT_FALSE(call::own_windows_excluded());
  wexa_recording_stop();
  EXPECT_EQ(applied, (std::vector<bool>{true, false, true, false}));
  call::set_window_exclusion_hook({});
}

}  // namespace
}  // namespace native::recorder

namespace native::recorder {
namespace {

TEST(RecordingSession, RecordsTheFrameworkWindowsOwnFrames) {
  NoSoundServer quiet;
  TempFolder folder;
  const auto path = folder.path() / "window.mp4";
  gui::testing::Harness h(
      [](gui::Window&, gui::Context<gui::testing::Root>&) {
        return gui::into_element(gui::div().size_full().bg(gui::rgb(0x2080F0)));
      },
      {400, 300});
  const auto id = h.app.update_window(
      h.handle, [](gui::Window& w, gui::App&) { return native::window_native_handle(w); });
  ASSERT_TRUE(id);
  ManualRecording rec(path, *id);
  ASSERT_TRUE(rec.started()) << status().dump();
  h.d().draw();  // the next frame reaches the recorder
  ASSERT_TRUE(rec.advance(1000));
  wexa_recording_stop();
  const auto frame = media_read_frame(path.string(), 900);
  ASSERT_TRUE(frame);
  const std::size_t at = (360u * frame->width + 640) * 4;
  EXPECT_NEAR(frame->pixels[at + 2], 0x20, 12);
  EXPECT_NEAR(frame->pixels[at + 1], 0x80, 12);
  EXPECT_NEAR(frame->pixels[at], 0xF0, 12);
  // The window's picture (4:3) is fitted between black bands.
  EXPECT_LT(frame->pixels[(360u * frame->width + 40) * 4], 20);
}

TEST(RecordingSession, HostedNativeViewsAreDrawnIntoTheFrame) {
  NoSoundServer quiet;
  TempFolder folder;
  const auto path = folder.path() / "hosted.mp4";
  std::shared_ptr<gui::HostedView> page;
  gui::testing::Harness h(
      [&](gui::Window&, gui::Context<gui::testing::Root>&) {
        gui::Div root = gui::div().size_full().flex_row().bg(gui::rgb(0x2080F0));
        if (page) root.child(gui::hosted(page).w(gui::px(200)).h(gui::px(300)));
        return gui::into_element(std::move(root));
      },
      {400, 300});
  auto widget = std::make_unique<QWidget>();
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(0xE0, 0x20, 0x20));
  widget->setPalette(palette);
  page = std::make_shared<gui::HostedView>(std::move(widget));
  h.app.update(h.root,
               [](gui::testing::Root&, gui::Context<gui::testing::Root>& cx) { cx.notify(); });
  h.d().draw();
  const auto id = h.app.update_window(
      h.handle, [](gui::Window& w, gui::App&) { return native::window_native_handle(w); });
  ASSERT_TRUE(id);
  ManualRecording rec(path, *id);
  ASSERT_TRUE(rec.started()) << status().dump();
  h.d().draw();
  ASSERT_TRUE(rec.advance(1000));
  wexa_recording_stop();
  const auto frame = media_read_frame(path.string(), 900);
  ASSERT_TRUE(frame);
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * frame->width + x) * 4;
    return QColor(frame->pixels[at + 2], frame->pixels[at + 1], frame->pixels[at]);
  };
  // 400 x 300 fitted to 960 x 720 at x 160: the hosted view is the left half.
  EXPECT_GT(pixel(400, 360).red(), 180);
  EXPECT_LT(pixel(400, 360).blue(), 80);
  EXPECT_GT(pixel(880, 360).blue(), 180);
}

}  // namespace
}  // namespace native::recorder
