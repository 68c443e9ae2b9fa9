// The media-file probe and frame reader on files made with ffmpeg, and the recorder's answer
// while this build carries no recorder.
#include <gtest/gtest.h>

#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/media/fixture_video.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/native/wexa.h"

namespace native {
namespace {

// Checks the media probe, the single-frame reader and the recorder's refusals, using clips that
// ffmpeg makes in a temporary folder. Probe results are JSON that carries either the facts or a
// lone error, while the frame reader is tried both through its C++ wrapper and through the C call
// that fills a caller's buffer. The recorder tests need no clip: they follow one status that
// outlives the calls which set it.
TEST(MediaProbe, FactsOfAnH264File) {
  TempFolder folder;
  const auto file = folder.path() / "课堂录像.mp4";  // non-ASCII path reaches the decoder as UTF-8
  ASSERT_TRUE(fixture_video::h264_aac(file, 320, 240, 2));
  const Json facts = media_probe(file.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  EXPECT_EQ(facts["width"], 320);
  EXPECT_EQ(facts["height"], 240);
  // The frame count is compared with ffprobe's own packet count instead of 2 s times 30, so the
  // test does not depend on how many frames the encoder wrote.
  const long expected = fixture_video::ffprobe_frames(file);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(facts["videoFrames"].get<long>(), expected, 1);
  EXPECT_NEAR(facts["durationMs"].get<long>(), 2000, 100);
  EXPECT_NEAR(facts["audioMs"].get<long>(), 2000, 100);
  EXPECT_EQ(facts["loudness"].size(), 3u);  // AAC's priming samples start a third second
  // Keys in byte order, compact.
  EXPECT_EQ(facts.dump().substr(0, 11), "{\"audioMs\":");
  // The clip is still the folder's one entry, so probing leaves no side file next to it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Levels are in decibels relative to full scale. A full-scale sine has an RMS of 0.7071, about
// -3.01 dB, reported as exactly -3.0; a square wave between -1 and 1 gives 0, and silence gives
// the floor of -100 instead of minus infinity.
TEST(MediaProbe, LoudnessPerSecond) {
  TempFolder folder;
  struct Case {
    const char* name;
    const char* sound;
    double level;
  };
  const Case cases[] = {
      {"sine", "aevalsrc=sin(2*PI*440*t):s=48000:d=2.5", -3.0},
      {"square", "aevalsrc=if(lt(mod(t*100\\,1)\\,0.5)\\,1\\,-1):s=48000:d=2.5", 0.0},
      {"silence", "anullsrc=r=48000:cl=mono:d=2.5", -100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.path() / (std::string(c.name) + ".mkv");
    // Float PCM keeps the generated samples unchanged, which the exact level comparison needs. The
    // single quotes keep the shell away from the parentheses and backslashes, and the escaped
    // commas stay inside the expression instead of separating filters.
    ASSERT_TRUE(fixture_video::make(
        file, std::string("-f lavfi -i testsrc=size=64x48:rate=10:duration=2.5 -f lavfi -i '") +
                  c.sound + "' -c:v mpeg4 -c:a pcm_f32le -t 2.5"));
    const Json facts = media_probe(file.string());
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    EXPECT_EQ(facts["audioMs"], 2500);
    // 2.5 s at 48000 Hz is 120000 frames: 48000, 48000 and 24000. Were the last sum divided by a
    // full second, the sine would read about -6 there instead of -3.
    ASSERT_EQ(facts["loudness"].size(), 3u);  // the last entry covers its 24000 frames alone
    for (const auto& level : facts["loudness"]) EXPECT_DOUBLE_EQ(level.get<double>(), c.level);
  }
}

TEST(MediaProbe, FailuresAreReportedInTheJson) {
  TempFolder folder;
  const auto empty = folder.path() / "empty.mp4";
  std::ofstream(empty).flush();
  const auto garbage = folder.path() / "garbage.mp4";
  std::ofstream(garbage) << std::string(4096, 'x');
  const auto silent = folder.path() / "silent.mp4";
  // One clip lacks sound and the other lacks a picture. Both open but fail at finding a stream, so
  // the probe requires both kinds.
  ASSERT_TRUE(fixture_video::make(
      silent, "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p"));
  const auto sound_only = folder.path() / "sound.m4a";
  ASSERT_TRUE(fixture_video::make(sound_only, "-f lavfi -i sine=duration=1 -c:a aac"));
  struct Case {
    std::filesystem::path file;
    const char* starts;
  };
  for (const auto& c : {Case{folder.path() / "missing.mp4", "opening the recording failed (0x"},
                        Case{empty, "opening the recording failed (0x"},
                        Case{garbage, "opening the recording failed (0x"},
                        Case{silent, "finding the stream failed (0x"},
                        Case{sound_only, "finding the stream failed (0x"}}) {
    SCOPED_TRACE(c.file.filename().string());
    const Json facts = media_probe(c.file.string());
    ASSERT_TRUE(facts.contains("error")) << facts.dump();
    // Searching from position 0 only makes this a starts-with test; the error code after "0x" is
    // left open.
    EXPECT_EQ(facts["error"].get<std::string>().rfind(c.starts, 0), 0u) << facts.dump();
    EXPECT_EQ(facts.size(), 1u);
  }
  // The result text is per thread and replaced by the next call.
  const std::string first = wexa_media_probe(empty.c_str());
  // The first answer was copied into a string, so it survives this call. The two files share the
  // message's beginning, so the difference lies in what follows it.
  const char* second = wexa_media_probe((folder.path() / "missing.mp4").c_str());
  EXPECT_NE(first, second);
}

TEST(MediaFrameReader, FirstLastAndCapacity) {
  TempFolder folder;
  const auto file = folder.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(file, 320, 240, 2, 10));
  const auto first = media_read_frame(file.string(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 320u);
  EXPECT_EQ(first->height, 240u);
  EXPECT_EQ(first->pixels.size(), 320u * 240 * 4);
  // Every fourth byte is alpha and must be fully opaque.
  for (std::size_t i = 3; i < first->pixels.size(); i += 4) ASSERT_EQ(first->pixels[i], 255);
  const auto last = media_read_frame(file.string(), 60'000);
  // At 10 pictures a second over 2 s, the last one starts at 1900 ms, so 1950 ms already falls on
  // it.
  const auto near_end = media_read_frame(file.string(), 1'950);
  ASSERT_TRUE(last);
  ASSERT_TRUE(near_end);
  EXPECT_EQ(last->pixels, near_end->pixels);  // past the end: the file's last picture
  EXPECT_NE(last->pixels, first->pixels);

  // The 9s and 7s are markers that show whether a refused call wrote to the buffer or the sizes.
  std::vector<unsigned char> buffer(320 * 240 * 4, 9);
  std::uint32_t w = 7, h = 7;
  // A full picture takes 320 x 240 x 4 = 307200 bytes. One byte less is refused outright, with no
  // partial copy, and a negative capacity must not be taken as a huge unsigned one.
  for (const std::int32_t capacity : {-1, 0, 320 * 240 * 4 - 1}) {
    EXPECT_EQ(wexa_media_read_frame(file.c_str(), 0, buffer.data(), capacity, &w, &h), 0);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(buffer.front(), 9);
  }
  EXPECT_EQ(wexa_media_read_frame(file.c_str(), 0, buffer.data(), 320 * 240 * 4, &w, &h),
            320 * 240 * 4);
  EXPECT_FALSE(media_read_frame((folder.path() / "missing.mp4").string(), 0));
  // The explicit length 3 keeps the NUL inside the string; as a C string the path would end at
  // "a".
  EXPECT_FALSE(media_read_frame(std::string("a\0b", 3), 0));
}

// The recorder's status belongs to the process, so the first check holds only if nothing in the
// same run has tried to start a recording before it.
TEST(Recording, NotAvailableInThisBuild) {
  // Before any start: the recorder's initial status, compact, keys in byte order.
  EXPECT_STREQ(wexa_recording_status(),
               R"({"active":false,"appAudioMs":0,"error":"","frames":0,"lines":0,)"
               R"("micAudioMs":0,"restarts":0})");
  TempFolder folder;
  const auto file = folder.path() / "class.mp4";
  struct Case {
    std::intptr_t window;
    std::string path;
    const char* error;
  };
  // The arguments are checked before availability: a zero window or an empty path gets its own
  // message, and only a complete request learns that recording is unavailable. Each refusal
  // replaces the previous error.
  for (const Case& c : {Case{0, file.string(), "no window or path"},
                        Case{1, "", "no window or path"},
                        Case{1, file.string(), "录制功能不可用"}}) {
    EXPECT_FALSE(recording_start(c.window, c.path, {0, 0, 100, 100}, 720));
    const Json status = recording_status();
    ASSERT_TRUE(status.is_object());
    EXPECT_EQ(status["active"], false);
    EXPECT_EQ(status["lines"], 0);
    EXPECT_EQ(status["frames"], 0);
    EXPECT_EQ(status["error"], c.error) << c.window << " " << c.path;
  }
  wexa_recording_stop();  // nothing runs: the status stays
  EXPECT_EQ(recording_status()["error"], "录制功能不可用");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace native
