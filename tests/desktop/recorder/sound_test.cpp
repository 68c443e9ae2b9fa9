// The recording's sound: the echo canceller's chunking and a real cancellation, and the walk
// over the descendant processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "desktop/native/recorder/audio_processor.hpp"
#include "desktop/native/recorder/process_tree.hpp"

namespace native::recorder {
namespace {

struct ProcessorFree {
  void operator()(AudioProcessor* p) const { audio_processor_free(p); }
};
using Processor = std::unique_ptr<AudioProcessor, ProcessorFree>;

TEST(EchoCanceller, WorksInWhole10msChunks) {
  Processor p(audio_processor_create());
  ASSERT_TRUE(p);
  std::vector<float> far(2000, 0.f), near(2000);
  for (std::size_t i = 0; i < near.size(); ++i) near[i] = (i % 2 ? 0.25f : -0.25f);
  const auto before = near;
  audio_processor_process(p.get(), far.data(), near.data(), 1000);
  // Two chunks (960 frames) are processed into mono on both channels; the last 40 stay.
  for (std::size_t f = 0; f < 960; ++f) ASSERT_EQ(near[2 * f], near[2 * f + 1]) << f;
  for (std::size_t i = 1920; i < 2000; ++i) EXPECT_EQ(near[i], before[i]);
  // Fewer than 480 frames, or a missing block: nothing changes.
  std::vector<float> small(2 * 479, 0.5f);
  audio_processor_process(p.get(), far.data(), small.data(), 479);
  for (float v : small) EXPECT_EQ(v, 0.5f);
  audio_processor_process(nullptr, far.data(), small.data(), 479);
  audio_processor_process(p.get(), nullptr, near.data(), 960);
  audio_processor_free(nullptr);
}

TEST(EchoCanceller, RemovesTheApplicationSoundFromTheMicrophone) {
  // Far end: noise in the speech band, swelling and fading three times a second; near end:
  // that sound 40 ms later, 12 dB down, as a microphone in the room picks it up.
  Processor p(audio_processor_create());
  ASSERT_TRUE(p);
  constexpr int kRate = 48000, kSeconds = 10, kDelay = 40 * kRate / 1000;
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 0.1f);
  std::vector<float> far_mono(kRate * kSeconds);
  float low = 0, lower = 0;
  for (std::size_t i = 0; i < far_mono.size(); ++i) {
    low = 0.95f * low + 0.05f * noise(random);
    lower = 0.95f * lower + 0.05f * low;
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * i / kRate);
    far_mono[i] = std::clamp(static_cast<float>(lower * 40 * envelope), -1.f, 1.f);
  }
  double echo_energy = 0, left_energy = 0;
  std::vector<float> far(2 * 960), near(2 * 960);
  for (std::size_t block = 0; block + 960 <= far_mono.size(); block += 960) {
    for (std::size_t i = 0; i < 960; ++i) {
      const std::size_t at = block + i;
      const float f = far_mono[at];
      const float e = at >= kDelay ? 0.25f * far_mono[at - kDelay] : 0.f;
      far[2 * i] = far[2 * i + 1] = f;
      near[2 * i] = near[2 * i + 1] = e;
    }
    const bool settled = block >= static_cast<std::size_t>(3 * kRate);
    if (settled)
      for (std::size_t i = 0; i < 960; ++i) echo_energy += double{near[2 * i]} * near[2 * i];
    audio_processor_process(p.get(), far.data(), near.data(), 960);
    if (settled)
      for (std::size_t i = 0; i < 960; ++i) left_energy += double{near[2 * i]} * near[2 * i];
  }
  ASSERT_GT(echo_energy, 0);
  const double drop_db = 10 * std::log10(echo_energy / std::max(left_energy, 1e-20));
  EXPECT_GE(drop_db, 20.0);
}

TEST(DescendantLevels, WalksEachProcessOnceToEightLevels) {
  // 1 -> 2 -> 3 -> ... -> 12, with 5 also pointing back at 2 and 1 (a racing snapshot).
  ChildMap children;
  for (std::uint32_t p = 1; p < 12; ++p) children.emplace(p, p + 1);
  children.emplace(5, 2);
  children.emplace(5, 1);
  children.emplace(1, 20);
  const auto levels = descendant_levels(1, children);
  ASSERT_EQ(levels.size(), 8u);
  EXPECT_EQ(levels[0], (std::vector<std::uint32_t>{2, 20}));
  EXPECT_EQ(levels[1], (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(levels[7], (std::vector<std::uint32_t>{9}));
  std::set<std::uint32_t> all;
  std::size_t count = 0;
  for (const auto& level : levels) {
    all.insert(level.begin(), level.end());
    count += level.size();
  }
  EXPECT_EQ(all.size(), count);   // nobody twice
  EXPECT_FALSE(all.contains(1));  // the root is no descendant
  // A pure cycle ends.
  ChildMap loop{{1, 2}, {2, 1}};
  EXPECT_EQ(descendant_levels(1, loop).size(), 1u);
  EXPECT_TRUE(descendant_levels(99, loop).empty());
  // This process exists in the real table.
  EXPECT_FALSE(process_children().empty());
}

}  // namespace
}  // namespace native::recorder
