// The recording's sound track: rate and channel conversion, continuity across packets, the
// 250 ms cap and the 60 ms priming of the writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "desktop/native/call/sound_track.hpp"

namespace native::call {
namespace {

// Every queued sample, as the writer pulls them; the track must hold enough to prime.
std::vector<float> take_all(SoundTrack& track) {
  const std::size_t n = track.queued();
  if (n < SoundTrack::priming) {
    ADD_FAILURE() << "track holds too little to prime";
    return {};
  }
  std::vector<float> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(track.pull());
  EXPECT_EQ(track.queued(), 0U);
  return out;
}

TEST(SoundTrack, StereoAt48kIsTheInputTimesTheScale) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in(2 * 3000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i * 7 - 20000);
  track->append(lock, in.data(), 3000, 48000, 2, 0.5F);
  ASSERT_EQ(track->queued(), in.size());
  EXPECT_DOUBLE_EQ(track->position(), 0.0);
  const auto out = take_all(*track);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i)
    EXPECT_EQ(out[i], static_cast<float>(in[i]) * 0.5F) << i;
  EXPECT_DOUBLE_EQ(track->ms(), 62.5);
}

TEST(SoundTrack, MonoMicrophoneBlockOf20ms) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in(960, 16384);
  in[0] = -32768;
  track->append(lock, in.data(), 960, 48000, 1, 1.0F / 32768.0F);
  EXPECT_EQ(track->queued(), 1920U);
  EXPECT_DOUBLE_EQ(track->ms(), 20.0);
  track->append(lock, in.data(), 960, 48000, 1, 1.0F / 32768.0F);
  track->append(lock, in.data(), 960, 48000, 1, 1.0F / 32768.0F);
  const auto out = take_all(*track);
  ASSERT_EQ(out.size(), 5760U);
  EXPECT_EQ(out[0], -1.0F);
  EXPECT_EQ(out[1], -1.0F);
  EXPECT_EQ(out[2], 0.5F);
  EXPECT_EQ(out[1920], -1.0F);  // the next block starts where its own samples start
}

TEST(SoundTrack, Mono16kGivesThreeInterpolatedFramesPerInputFrameOnBothSides) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  // Two packets of 1000 frames: a ramp, so interpolation is visible and continuity across the
  // packet edge can be checked.
  std::vector<std::int16_t> ramp(2000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(3 * i);
  track->append(lock, ramp.data(), 1000, 16000, 1, 1.0F);
  EXPECT_EQ(track->queued(), 2U * (3 * 999 + 1));
  track->append(lock, ramp.data() + 1000, 1000, 16000, 1, 1.0F);
  // Three output frames per input frame from then on: the first packet lacks only the two that
  // interpolate towards the frame after its last.
  EXPECT_EQ(track->queued(), 2U * (3 * 999 + 1 + 3000));
  EXPECT_NEAR(track->ms(), 125.0, 1e-9);
  const auto out = take_all(*track);
  ASSERT_EQ(out.size(), 2U * 5998);
  for (std::size_t n = 0; n < 5998; ++n) {
    // Output frame n lies at input position n / 3; the ramp is 3 per input frame, so it is n.
    EXPECT_NEAR(out[2 * n], static_cast<float>(n), 1e-3) << n;
    EXPECT_EQ(out[2 * n], out[2 * n + 1]) << n;
  }
}

TEST(SoundTrack, ChannelsBeyondTheSecondAreIgnored) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in;
  for (int i = 0; i < 3000; ++i) {
    in.push_back(100);
    in.push_back(-100);
    in.push_back(30000);
    in.push_back(30000);
  }
  track->append(lock, in.data(), 3000, 48000, 4, 1.0F);
  const auto out = take_all(*track);
  ASSERT_EQ(out.size(), 6000U);
  for (std::size_t i = 0; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], 100.0F);
    ASSERT_EQ(out[i + 1], -100.0F);
  }
}

TEST(SoundTrack, DownsamplingCarriesThePositionAcrossPackets) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in(2 * 441, 1000);
  // 44.1 kHz in 10 ms packets: over 100 packets (1 s) the output is 48000 frames within one.
  for (int n = 0; n < 10; ++n) track->append(lock, in.data(), 441, 44100, 2, 1.0F);
  const auto frames = static_cast<double>(track->queued()) / 2;
  EXPECT_NEAR(frames, 4800.0, 1.0);
  EXPECT_GT(track->position(), -1.0);
  EXPECT_LE(track->position(), 44100.0 / 48000.0 - 1.0 + 1e-12);
}

TEST(SoundTrack, IgnoresEmptyOrBrokenInput) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  const std::int16_t one[2] = {1, 1};
  track->append(lock, nullptr, 1, 48000, 2, 1.0F);
  track->append(lock, one, 0, 48000, 2, 1.0F);
  track->append(lock, one, 1, 0, 2, 1.0F);
  track->append(lock, one, 1, -48000, 2, 1.0F);
  track->append(lock, one, 1, 48000, 0, 1.0F);
  track->append(lock, one, 1, 48000, -1, 1.0F);
  EXPECT_EQ(track->queued(), 0U);
  EXPECT_EQ(track->ms(), 0.0);
}

TEST(SoundTrack, KeepsOnlyTheNewest24000Samples) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in(2 * 20000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i % 30000);
  track->append(lock, in.data(), 20000, 48000, 2, 1.0F);
  EXPECT_EQ(track->queued(), SoundTrack::capacity);
  const auto out = take_all(*track);
  ASSERT_EQ(out.size(), SoundTrack::capacity);
  const std::size_t first = in.size() - SoundTrack::capacity;
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], static_cast<float>(in[first + i])) << i;
  EXPECT_DOUBLE_EQ(track->ms(), 20000 * 1000.0 / 48000);
}

TEST(SoundTrack, PrimesAt60msAndUnprimesWhenDry) {
  std::mutex lock;
  auto track = std::make_unique<SoundTrack>();
  std::vector<std::int16_t> in(2 * 2880, 8192);
  track->append(lock, in.data(), 2879, 48000, 2, 1.0F);  // one frame short of 60 ms
  for (int i = 0; i < 10; ++i) EXPECT_EQ(track->pull(), 0.0F);
  EXPECT_FALSE(track->primed());
  EXPECT_EQ(track->queued(), 5758U);  // silence takes nothing from the queue
  track->append(lock, in.data(), 1, 48000, 2, 1.0F);
  EXPECT_EQ(track->pull(), 8192.0F);
  EXPECT_TRUE(track->primed());
  for (int i = 1; i < 5760; ++i) ASSERT_EQ(track->pull(), 8192.0F) << i;
  EXPECT_EQ(track->pull(), 0.0F);  // ran dry
  EXPECT_FALSE(track->primed());
  // A short packet does not prime it again.
  track->append(lock, in.data(), 100, 48000, 2, 1.0F);
  EXPECT_EQ(track->pull(), 0.0F);
  EXPECT_EQ(track->queued(), 200U);
}

}  // namespace
}  // namespace native::call
