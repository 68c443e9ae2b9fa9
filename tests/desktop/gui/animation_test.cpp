// Keyed one-shot animations on the manual clock, and releases outside an element.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Root;

// Runs harness windows through timed frames and mouse input, and reads the results from vectors
// that the render and event callbacks fill. The fade test moves the manual clock and samples the
// progress at each render, the easing test calls ease directly, and the input test presses and
// releases at window positions.
TEST(Animation, ProgressFollowsTheClockAndFramesStopAtTheEnd) {
  std::vector<float> seen;
  bool shown = true;
  Harness h([&](Window& w, Context<Root>&) {
    Div root = div().size_full();
    if (shown) {
      const float p = w.animation_progress("fade", {200ms, Easing::Linear});
      seen.push_back(p);
      // The low byte is the alpha, so this is black growing opaque: a progress of 0.5 gives alpha
      // 127.
      root.child(div().size(px(100)).bg(rgba(0x00000000 | static_cast<std::uint32_t>(p * 255))));
    }
    return into_element(std::move(root));
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 0.f);  // no time has passed yet
  h.d().advance(100ms);         // frames come by themselves while it runs
  EXPECT_NEAR(seen.back(), 0.5f, 0.1f);
  // 100 ms and 150 ms together pass the 200 ms duration, so the progress must stop at exactly 1.
  h.d().advance(150ms);
  EXPECT_EQ(seen.back(), 1.f);
  const auto frames = seen.size();
  h.d().advance(500ms);
  EXPECT_EQ(seen.size(), frames);  // ended: no more frames
  EXPECT_NEAR(h.d().pixel({50, 50}).r, 0, 3);

  // Gone for a frame, the key starts over.
  shown = false;
  // This frame is drawn without asking for "fade"; the gap is what resets the key, so the draw
  // cannot be left out.
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
  shown = true;
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
  EXPECT_EQ(seen.back(), 0.f);
}

TEST(Animation, EasingsStartAndEndInPlace) {
  for (Easing e : {Easing::Linear, Easing::EaseIn, Easing::EaseOut, Easing::EaseInOut}) {
    EXPECT_EQ(ease(e, 0), 0.f);
    EXPECT_EQ(ease(e, 1), 1.f);
    // Input past the end is held at 1 instead of overshooting.
    EXPECT_EQ(ease(e, 2), 1.f);
  }
  EXPECT_LT(ease(Easing::EaseIn, 0.5f), 0.5f);
  EXPECT_GT(ease(Easing::EaseOut, 0.5f), 0.5f);
  EXPECT_NEAR(ease(Easing::EaseInOut, 0.5f), 0.5f, 1e-6);
}

TEST(Input, MouseUpOutside) {
  std::vector<std::string> log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().size_full().child(div().id("handle").size(px(50)).on_mouse_up_out(
        [&](const MouseUpEvent&, Window&, App&) { log.push_back("up outside"); })));
  });
  h.d().mouse_down({20, 20});
  h.d().mouse_up({20, 20});
  EXPECT_TRUE(log.empty());
  // Both presses start inside the 50-pixel handle, so only the place of the release differs.
  h.d().mouse_down({20, 20});
  h.d().mouse_up({200, 200});
  EXPECT_EQ(log, (std::vector<std::string>{"up outside"}));
}

}  // namespace
}  // namespace gui
