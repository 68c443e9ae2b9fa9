// The live ink scenario's judgement of a stroke's polls: the peer's preview must be received,
// shown and painted more than three times (more than none on a slow host) while no ink is
// durable yet; after the pen is up the previews must give way to exactly the two strokes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/product/check/ink_live_check.hpp"

namespace {

using product::check::ink_live_check::handed_over;
using product::check::ink_live_check::InkCounters;
using product::check::ink_live_check::not_painted_sentence;
using product::check::ink_live_check::StrokeWatch;

TEST(StrokeWatch, PaintedBeforeMouseUpOnlyWhileNothingIsDurable) {
  struct Case {
    const char* name;
    bool slow_host;
    std::vector<InkCounters> polls;  // received, preview, painted, durable
    bool painted;
  };
  const std::vector<Case> cases = {
      {"four of each, pen down", false, {{1, 1, 1, 0}, {4, 1, 4, 0}}, true},
      {"three of each is not enough", false, {{3, 1, 3, 0}, {3, 1, 3, 0}}, false},
      {"painted often, received three", false, {{3, 1, 9, 0}}, false},
      {"received often, painted three", false, {{9, 1, 3, 0}}, false},
      {"no preview on the board", false, {{9, 0, 9, 0}}, false},
      {"the peer's preview only once durable", false, {{0, 0, 0, 0}, {6, 1, 6, 1}}, false},
      {"ink already on the board", false, {{9, 1, 9, 1}, {12, 1, 12, 1}}, false},
      {"a slow host: one of each", true, {{1, 1, 1, 0}}, true},
      {"a slow host: nothing received", true, {{0, 1, 1, 0}}, false},
      {"once set, it stays", false, {{4, 1, 4, 0}, {5, 0, 5, 2}}, true},
  };
  for (const Case& c : cases) {
    StrokeWatch watch;
    watch.slow_host = c.slow_host;
    for (const InkCounters& poll : c.polls) watch.observe(poll);
    EXPECT_EQ(watch.painted_before_mouse_up, c.painted) << c.name;
    EXPECT_EQ(watch.last, c.polls.back()) << c.name;
  }
}

TEST(StrokeWatch, TheSentenceGivesTheLastAndThePeakOfEachCount) {
  StrokeWatch watch;
  watch.observe({2, 1, 7, 0});
  watch.observe({3, 0, 5, 1});
  EXPECT_EQ(watch.peak, (InkCounters{3, 1, 7, 1}));
  EXPECT_EQ(not_painted_sentence(watch, 2550, 51),
            "RTC ink not painted before mouse-up/persistence: "
            "last(received,preview,painted,durable)=(3, 0, 5, 1) peak=(3, 1, 7, 1) loop_ms=2550 "
            "polls=51");
}

TEST(InkHandOff, NoPreviewAndExactlyBothStrokes) {
  struct Case {
    InkCounters c;
    bool done;
  };
  const std::vector<Case> cases = {
      {{9, 0, 9, 2}, true},
      {{9, 1, 9, 2}, false},  // a preview left over the durable stroke
      {{9, 0, 9, 1}, false},  // the peer's stroke never came
      {{9, 0, 9, 3}, false},  // a stroke too many
  };
  for (const Case& c : cases)
    EXPECT_EQ(handed_over(c.c), c.done) << product::check::ink_live_check::counters_text(c.c);
}

}  // namespace
