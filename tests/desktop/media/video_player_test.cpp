// Video players on files made with ffmpeg: status, frames handed out once, commands and their
// clamps, the end of the file, broken files and closing mid-work.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/control/temp_folder.hpp"
#include "desktop/media/fixture_video.hpp"
#include "desktop/native/video/frame_size.hpp"
#include "desktop/native/wexa.h"

namespace native::video {
namespace {

using nlohmann::json;

// Drives the video player through its C interface with real clips, and checks the JSON status that
// it reports back. This wrapper ties a player to a scope, so the handle is closed even when an
// assertion leaves the test early. Decoding runs on its own thread, so tests send a command and
// then poll the status until the effect shows. The polling helper also returns when its time is
// up, so callers must check the returned status again.
struct Player {
  explicit Player(const std::filesystem::path& path, double start = 0)
      : handle(wexa_video_open(path.c_str(), start)) {}
  ~Player() { wexa_video_close(handle); }
  json status() const { return json::parse(wexa_video_status(handle)); }
  // Polls status until `done` holds; the bound only stops a hung test.
  json until(const std::function<bool(const json&)>& done) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      json s = status();
      if (done(s) || std::chrono::steady_clock::now() > give_up) return s;
      std::this_thread::yield();
    }
  }
  std::uint32_t read(std::vector<unsigned char>& buffer, std::uint32_t& w, std::uint32_t& h) {
    return wexa_video_read_frame(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                 &w, &h);
  }
  // As the tests use them, code 0 pauses, 1 plays, 2 seeks to a second, 3 mutes and 4 sets the
  // volume; the value matters only for the last three.
  void command(int code, double value = 0) { wexa_video_command(handle, code, value); }
  VideoPlayer* handle;
};

// The longer side is brought down to 1280, never up, and both sides are cut to even numbers with a
// minimum of 2. For 1366x768 the height is 768 x 1280 / 1366 = 719.6, which becomes 718; 641x481
// needs no scaling and only loses its odd pixels.
TEST(VideoFrameSize, Table) {
  struct Case {
    std::uint32_t cx, cy, w, h;
  };
  for (const Case c :
       {Case{1920, 1080, 1280, 720}, Case{1080, 1920, 720, 1280}, Case{1366, 768, 1280, 718},
        Case{641, 481, 640, 480}, Case{1, 1, 2, 2}, Case{3840, 2160, 1280, 720}}) {
    const auto size = frame_size(c.cx, c.cy);
    EXPECT_EQ(size.width, c.w) << c.cx << "x" << c.cy;
    EXPECT_EQ(size.height, c.h) << c.cx << "x" << c.cy;
  }
}

TEST(VideoPlayer, PlaysFramesOnceAndReachesTheEnd) {
  TempFolder folder;
  const auto file = folder.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(file, 1366, 768, 1));
  Player player(file);
  json s = player.until([](const json& st) { return st["ready"].get<bool>(); });
  ASSERT_TRUE(s["ready"]) << s.dump();
  EXPECT_EQ(s["width"], 1280);
  EXPECT_EQ(s["height"], 718);
  EXPECT_EQ(s["playing"], false);
  EXPECT_NEAR(s["duration"].get<double>(), 1.0, 0.1);
  EXPECT_EQ(s.size(), 10u);

  // With the longer side at most 1280, a 1280 x 1280 buffer of 4-byte pixels holds a frame of
  // either orientation.
  std::vector<unsigned char> buffer(1280 * 1280 * 4, 0);
  std::uint32_t w = 0, h = 0;
  player.command(1);
  // The condition itself reads, so the wait ends with the first frame handed out, and its size is
  // then in w and h.
  s = player.until([&](const json&) { return player.read(buffer, w, h) > 0; });
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 718u);
  player.command(0);
  // Pausing is awaited in the status before the next read, which expects no new frame.
  player.until([&](const json& st) { return !st["playing"].get<bool>(); });
  // Paused: nothing new, and the buffer is left as it is.
  std::fill(buffer.begin(), buffer.end(), 0xAB);
  std::uint32_t w2 = 1, h2 = 1;
  EXPECT_EQ(player.read(buffer, w2, h2), 0u);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(w2, 1u);

  player.command(1);
  // No pause is sent here: playing turns false by itself when the clip runs out, with no error and
  // the position at the duration.
  s = player.until([](const json& st) { return !st["playing"].get<bool>(); });
  EXPECT_EQ(s["error"], "");
  EXPECT_NEAR(s["position"].get<double>(), s["duration"].get<double>(), 0.05);
  // Play at the end starts again from 0.
  player.command(1);
  s = player.status();
  EXPECT_EQ(s["playing"], true);
  // The clip lasts about 1 s, so a position below 0.5 shows that play went back to the start
  // instead of staying at the end.
  EXPECT_LT(s["position"].get<double>(), 0.5);
}

TEST(VideoPlayer, CommandClamps) {
  TempFolder folder;
  const auto file = folder.path() / "clip.webm";
  ASSERT_TRUE(fixture_video::vp9_opus(file, 2));
  Player player(file);
  json s = player.until([](const json& st) { return st["ready"].get<bool>(); });
  ASSERT_TRUE(s["ready"]) << s.dump();
  const double duration = s["duration"];
  // A seek finishes later than the command that asks for it, so the position is compared only once
  // seeking has turned false.
  auto settled = [&] {
    return player.until([](const json& st) { return !st["seeking"].get<bool>(); });
  };
  struct Seek {
    double value;
    double expected;
  };
  // The order matters. Values out of range are clamped to 0 or the duration, while NaN and
  // infinity are ignored, so the last two cases expect the 1.2 left by the seek before them.
  for (const Seek c : {Seek{1e9, duration}, Seek{-5, 0}, Seek{1.2, 1.2}, Seek{std::nan(""), 1.2},
                       Seek{INFINITY, 1.2}}) {
    player.command(2, c.value);
    EXPECT_NEAR(settled()["position"].get<double>(), c.expected, 1e-6) << c.value;
  }
  struct Volume {
    double value;
    double expected;
  };
  // Volume is held between 0 and 1, and NaN keeps the 0.4 set just before. No wait is needed, as
  // the status shows the new value at once.
  for (const Volume c :
       {Volume{1.5, 1}, Volume{-0.2, 0}, Volume{0.4, 0.4}, Volume{std::nan(""), 0.4}}) {
    player.command(4, c.value);
    EXPECT_DOUBLE_EQ(player.status()["volume"].get<double>(), c.expected) << c.value;
  }
  // NaN counts as muted, since it compares unequal to 0.
  for (auto [value, muted] :
       {std::pair{1.0, true}, std::pair{0.0, false}, std::pair{std::nan(""), true}}) {
    player.command(3, value);
    EXPECT_EQ(player.status()["muted"], muted);
  }
  // An unknown code is ignored, even with a value of 1.
  player.command(99, 1);
  EXPECT_EQ(player.status()["playing"], false);
}

TEST(VideoPlayer, StartPositionAppliesOnce) {
  TempFolder folder;
  const auto file = folder.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(file, 320, 240, 2));
  Player player(file, 1.5);
  // Ready alone is not enough: the move to the start position must also be over before the
  // position is compared.
  const json s = player.until(
      [](const json& st) { return st["ready"].get<bool>() && !st["seeking"].get<bool>(); });
  EXPECT_NEAR(s["position"].get<double>(), 1.5, 1e-6);
}

TEST(VideoPlayer, BrokenFilesFailInTheStatus) {
  TempFolder folder;
  const auto empty = folder.path() / "empty.mp4";
  std::ofstream(empty).flush();
  const auto good = folder.path() / "good.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(good, 320, 240, 2));
  const auto truncated = folder.path() / "truncated.mp4";
  std::filesystem::copy_file(good, truncated);
  // ffmpeg writes an MP4's index after the media data by default, so keeping the first third loses
  // the index.
  std::filesystem::resize_file(truncated, std::filesystem::file_size(good) / 3);
  for (const auto& file : {folder.path() / "missing.mp4", empty, truncated}) {
    SCOPED_TRACE(file.filename().string());
    Player player(file);
    player.command(1);
    // The second half ends the wait for a file that opens and then stops without an error, so the
    // check below fails promptly instead of after 30 s.
    const json s = player.until([](const json& st) {
      return !st["error"].get<std::string>().empty() ||
             (st["ready"].get<bool>() && !st["playing"].get<bool>());
    });
    EXPECT_FALSE(s["error"].get<std::string>().empty()) << s.dump();
    // A player that never became ready still answers: full volume, no width and no frame to read.
    if (!s["ready"].get<bool>()) {
      EXPECT_EQ(s["volume"], 1.0);
      EXPECT_EQ(s["width"], 0);
      std::vector<unsigned char> buffer(16);
      std::uint32_t w = 0, h = 0;
      EXPECT_EQ(player.read(buffer, w, h), 0u);
    }
  }
  EXPECT_EQ(wexa_video_probe(empty.c_str()), 0);
  EXPECT_EQ(wexa_video_probe(good.c_str()), 1);
}

TEST(VideoPlayer, CloseDuringPlayAndSeekReturns) {
  TempFolder folder;
  const auto file = folder.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(file, 640, 360, 3));
  // Closing follows at once, without waiting for the file to be ready, so it can land during
  // opening, playing or seeking; three rounds vary the timing.
  for (int round = 0; round < 3; ++round) {
    VideoPlayer* player = wexa_video_open(file.c_str(), 0);
    wexa_video_command(player, 1, 0);
    wexa_video_command(player, 2, 2.5);
    wexa_video_close(player);  // joins the decoder; a hang fails the test by its timeout
  }
  // Closing a null handle must be harmless.
  wexa_video_close(nullptr);
}

}  // namespace
}  // namespace native::video
