// The hand-over between the call and a running recording: the microphone feed reaches only a
// current recording, the copy keeps it alive, and the window exclusion applies only on change.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/native/call/hand_over.hpp"

namespace native::call {
namespace {

// The members a recording lends to the call, as the recorder holds them.
struct Recording {
  // Guards mic_sound. It is lent together with the track, so that the feeding side and the
  // recording side lock the same mutex.
  std::mutex sound_lock;
  SoundTrack mic_sound;
};

// The current recording is state shared by the whole process, so it is withdrawn after each test;
// one left behind would break the next test's expectation that none is active.
class HandOver : public ::testing::Test {
 protected:
  std::shared_ptr<Recording> start() {
    auto rec = std::make_shared<Recording>();
    const std::lock_guard guard(recording_lock());
    // The shared pointer owns the object that both raw pointers point into, so whoever holds a
    // copy of this input keeps them valid. The setter expects recording_lock() to be held already.
    set_recording_microphone_locked({rec, &rec->sound_lock, &rec->mic_sound});
    return rec;
  }
  static void stop() {
    const std::lock_guard guard(recording_lock());
    set_recording_microphone_locked({});
  }
  void TearDown() override { stop(); }
};

TEST_F(HandOver, MicrophoneReachesOnlyACurrentRecording) {
  std::vector<std::int16_t> block(960, 3276);
  // 960 samples of 2 bytes are 1920 bytes, which at 48000 Hz in one channel last 20 ms.
  const AudioFrame frame{AudioFrame::pcm16, block.data(), block.size() * 2, 48000, 1};
  EXPECT_FALSE(recording_active());
  feed_local_audio_frame(&frame);  // nothing current: dropped
  const auto rec = start();
  EXPECT_TRUE(recording_active());
  feed_local_audio_frame(&frame);
  {
    const std::lock_guard guard(rec->sound_lock);
    // The track counts two values for each mono frame: 960 frames give 1920.
    EXPECT_EQ(rec->mic_sound.queued(), 1920U);
    EXPECT_DOUBLE_EQ(rec->mic_sound.ms(), 20.0);
  }
  stop();
  EXPECT_FALSE(recording_active());
  // Has to come before the guard below: feeding a live recording takes the same sound_lock, so the
  // reverse order could hang if the drop failed.
  feed_local_audio_frame(&frame);
  const std::lock_guard guard(rec->sound_lock);
  EXPECT_EQ(rec->mic_sound.queued(), 1920U);
}

struct FrameCase {
  const char* name;
  AudioFrame frame;
  std::size_t queued;
};

TEST_F(HandOver, MicrophoneFramesAreFiltered) {
  // 1922 samples are 3844 bytes, well over the longest length used below (1923), so no row points
  // past the buffer.
  static std::vector<std::int16_t> pcm(1922, 100);
  // Two values are queued per frame. 1923 bytes hold 961 whole samples, hence 1922; 1922 bytes of
  // stereo hold 480 whole frames, hence 960; 3 bytes of stereo hold one sample and no whole frame,
  // hence 0.
  const std::vector<FrameCase> cases = {
      {"pcm16_mono", {AudioFrame::pcm16, pcm.data(), 1920, 48000, 1}, 1920},
      {"odd_length_rounds_down", {AudioFrame::pcm16, pcm.data(), 1923, 48000, 1}, 1922},
      {"stereo_counts_frames_per_channel", {AudioFrame::pcm16, pcm.data(), 1922, 48000, 2}, 960},
      {"other_format", {2, pcm.data(), 1920, 48000, 1}, 0},
      {"no_data", {AudioFrame::pcm16, nullptr, 1920, 48000, 1}, 0},
      {"no_channels", {AudioFrame::pcm16, pcm.data(), 1920, 48000, 0}, 0},
      {"no_rate", {AudioFrame::pcm16, pcm.data(), 1920, 0, 1}, 0},
      {"too_short_for_a_frame", {AudioFrame::pcm16, pcm.data(), 3, 48000, 2}, 0},
  };
  for (const auto& c : cases) {
    // A fresh recording replaces the one of the row before, so the count starts from zero.
    const auto rec = start();
    feed_local_audio_frame(&c.frame);
    const std::lock_guard guard(rec->sound_lock);
    EXPECT_EQ(rec->mic_sound.queued(), c.queued) << c.name;
  }
  // The last row's recording is still current here, so its absence cannot be what makes the null
  // frame harmless.
  feed_local_audio_frame(nullptr);
}

TEST_F(HandOver, CopiedRecordingStaysAliveWhileFed) {
  std::weak_ptr<Recording> watch;
  MicrophoneInput copy;
  {
    const auto rec = start();
    // Observes the recording without keeping it alive, unlike the copy taken next.
    watch = rec;
    copy = current_recording_microphone();
  }
  stop();
  // The local pointer is gone and the recording is withdrawn, so the copy alone keeps the object
  // alive.
  ASSERT_FALSE(watch.expired());
  std::vector<std::int16_t> block(960, 1);
  copy.track->append(*copy.sound_lock, block.data(), 960, 48000, 1, 1.0F);
  copy = {};
  EXPECT_TRUE(watch.expired());
}

TEST_F(HandOver, FeedAndPullRunOnTheirOwnThreads) {
  const auto rec = start();
  std::vector<std::int16_t> block(960, 1000);
  const AudioFrame frame{AudioFrame::pcm16, block.data(), block.size() * 2, 48000, 1};
  std::thread feeder([&] {
    for (int i = 0; i < 200; ++i) feed_local_audio_frame(&frame);
  });
  std::size_t nonzero = 0;
  for (int i = 0; i < 200000; ++i) {
    // Locked anew for each pull, so the feeder can get in between two of them.
    const std::lock_guard guard(rec->sound_lock);
    // Every fed sample is 1000, so a result other than zero comes from a fed block and not from
    // silence.
    if (rec->mic_sound.pull() != 0.0F) ++nonzero;
  }
  // Joined before the lock is taken again; a feeder still waiting for that lock could not finish,
  // and the totals below need all 200 blocks.
  feeder.join();
  const std::lock_guard guard(rec->sound_lock);
  EXPECT_LE(rec->mic_sound.queued(), SoundTrack::capacity);
  // 200 blocks of 20 ms make 4000 ms: the time covers what was fed, whatever has been pulled
  // since.
  EXPECT_DOUBLE_EQ(rec->mic_sound.ms(), 4000.0);
  EXPECT_LE(nonzero, 200U * 1920U);
}

// Which pictures of a share reach the recording: only those of a share that makes its own,
// while a recording is current, and only pictures of some size.
TEST(SharedScreenHandOver, OnlyAGeneratedShareFeedsACurrentRecording) {
  struct Taken {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0, height = 0;
    int count = 0;
  };
  // An I420 picture of 6 by 4 takes 24 bytes of brightness and two colour planes of 6 bytes each,
  // 36 in all.
  const std::vector<std::uint8_t> picture(6 * 4 * 3 / 2, 77);
  struct Case {
    const char* name;
    ShareSource shared;
    bool recording;
    const std::uint8_t* pixels;
    std::uint32_t width, height;
    bool taken;
  };
  const Case cases[] = {
      {"generated share while recording", {0, 0, true}, true, picture.data(), 6, 4, true},
      {"nothing shared", {}, true, picture.data(), 6, 4, false},
      {"a screen shared", {5, 0, false}, true, picture.data(), 6, 4, false},
      {"a window shared", {0, 9, false}, true, picture.data(), 6, 4, false},
      {"no recording", {0, 0, true}, false, picture.data(), 6, 4, false},
      {"no pixels", {0, 0, true}, true, nullptr, 6, 4, false},
      {"one column", {0, 0, true}, true, picture.data(), 1, 4, false},
      {"one row", {0, 0, true}, true, picture.data(), 6, 1, false},
  };
  for (const Case& c : cases) {
    auto taken = std::make_shared<Taken>();
    {
      const std::lock_guard guard(recording_lock());
      // The input owns the Taken object through its first member, so the raw pointer inside the
      // callback stays valid as long as the input does.
      set_recording_shared_screen_locked(
          c.recording ? SharedScreenInput{taken,
                                          [t = taken.get()](const std::uint8_t* i420,
                                                            std::uint32_t w, std::uint32_t h) {
                                            t->bytes.assign(i420, i420 + w * h * 3 / 2);
                                            t->width = w;
                                            t->height = h;
                                            ++t->count;
                                          }}
                      : SharedScreenInput{});
    }
    set_share_source(c.shared);
    feed_recording_shared_screen(c.pixels, c.width, c.height);
    // The counter is new for each row and the test holds its own reference, so it can be read even
    // in the row without a recording.
    EXPECT_EQ(taken->count, c.taken ? 1 : 0) << c.name;
    if (c.taken) {
      EXPECT_EQ(taken->bytes, picture) << c.name;
      EXPECT_EQ(taken->width, 6u) << c.name;
      EXPECT_EQ(taken->height, 4u) << c.name;
    }
  }
  {
    const std::lock_guard guard(recording_lock());
    set_recording_shared_screen_locked({});
  }
  // The share is process-wide too and has to be emptied for the tests that follow.
  set_share_source({});
}

TEST(WindowExclusion, AppliesOnlyOnChange) {
  std::vector<bool> applied;
  set_window_exclusion_hook([&](bool v) { applied.push_back(v); });
  // Counts as a change only because the exclusion is off at the start; the four calls true, true,
  // false, false must reach the hook as true, false.
  set_own_window_exclusion(true);
  set_own_window_exclusion(true);
  EXPECT_TRUE(own_windows_excluded());
  set_own_window_exclusion(false);
  set_own_window_exclusion(false);
  // The hook refers to a local vector, so it is taken out before that vector goes away.
  set_window_exclusion_hook({});
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));
  EXPECT_FALSE(own_windows_excluded());
}

TEST(ShareSourceState, ComparedAsAWhole) {
  EXPECT_TRUE(ShareSource{}.empty());
  EXPECT_FALSE((ShareSource{0, 0, true}).empty());
  // The same number as a screen and as a window must not compare equal, or a switch between the
  // two would go unnoticed.
  EXPECT_NE((ShareSource{1, 0, false}), (ShareSource{0, 1, false}));
  set_share_source({7, 0, false});
  EXPECT_EQ(share_source(), (ShareSource{7, 0, false}));
  set_share_source({});
  EXPECT_TRUE(share_source().empty());
}

}  // namespace
}  // namespace native::call
