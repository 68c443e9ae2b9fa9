// When the local pointer goes out, pump by pump, and which remote cursors are kept.
#include "desktop/workspace/room/live/cursors.hpp"

#include <gtest/gtest.h>

namespace wl = workspace::room::live;

namespace {

// The offsets in the tests below are added to this fixed start, so no real clock is involved.
const wl::TimePoint kT0{std::chrono::seconds(30)};

// A visible cursor with y fixed at 5. Leaving out the colour gives equal colours, so two calls
// with the same x compare equal.
wl::LiveCursor at(float x, std::uint32_t colour = 0xff3366cc) {
  wl::LiveCursor c;
  c.colour = colour;
  c.position = realtime::live::PointXY{x, 5};
  return c;
}

TEST(LiveCursors, SendsOnFirstSightChangeRestAndOneHide) {
  struct Tick {
    int ms;
    std::optional<wl::LiveCursor> cursor;  // none: the pointer is off the board
    bool sends;
  };
  // Rows run in order against one sender, and the intervals count from the last row that sent. The
  // send at 16 blocks the change at 32, and 96 is 80 ms later. From 96, the tick at 780 is 684 ms
  // on and too early for the resting repeat, while 796 is exactly 700 and sends.
  const std::vector<Tick> ticks = {
      {0, std::nullopt, false},  // nothing visible yet
      {16, at(1), true},
      {32, at(2), false},  // changed, inside 75 ms
      {96, at(2), true},   // 80 ms later
      {112, at(2), false},
      {780, at(2), false},             // resting: 684 ms
      {796, at(2), true},              // 700 ms
      {880, at(2, 0x003366cc), true},  // the same colour as the pen: only the alpha differs
      {960, std::nullopt, true},       // left the board: one hidden packet
      {1040, std::nullopt, false},
      {3000, std::nullopt, false},  // a hidden cursor is never repeated
      {3016, at(9), true},
  };
  wl::LiveCursorSend send;
  for (const auto& t : ticks) {
    // A missing cursor becomes a default one, which has no position and therefore counts as
    // hidden.
    const wl::LiveCursor cursor = t.cursor.value_or(wl::LiveCursor{});
    const auto now = kT0 + std::chrono::milliseconds(t.ms);
    EXPECT_EQ(send.wanted(cursor, now), t.sends) << t.ms;
    // wanted is asked twice with the same arguments and must answer alike. The sender learns of a
    // packet through sent, so without this call the gate would not restart.
    if (send.wanted(cursor, now)) send.sent(cursor, now);
  }
}

TEST(LiveCursors, WhatCountsAsAChange) {
  wl::LiveCursor eraser = at(1);
  eraser.eraser_state = 0;
  eraser.eraser_width = 4;
  wl::LiveCursor wider = eraser;
  wider.eraser_width = 5;
  wl::LiveCursor pen_wider = at(1);
  // Sets a width but no eraser state. The width is then ignored in the comparison, so this cursor
  // equals at(1).
  pen_wider.eraser_width = 9;
  wl::LiveCursor erasing = eraser;
  erasing.eraser_state = 1;
  wl::LiveCursor other = at(1);
  other.other_tool = true;
  struct Case {
    const char* what;
    wl::LiveCursor a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"equal", at(1), at(1), true},
      {"moved", at(1), at(2), false},
      {"alpha only", at(1, 0xff112233), at(1, 0x80112233), false},
      {"eraser width while held", eraser, wider, false},
      {"eraser width without the eraser", at(1), pen_wider, true},
      {"lifted and erasing", eraser, erasing, false},
      {"another tool", at(1), other, false},
      {"hidden and shown", wl::LiveCursor{}, at(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(wl::same_cursor(c.a, c.b), c.same) << c.what;
}

TEST(LiveCursors, RemoteEntriesRiseAndExpire) {
  wl::RemoteLiveCursors store;
  // Maps each sender to its current author version; an entry whose sender is absent from the map
  // is pruned.
  const wl::Writers writers = {{"s1", 3}, {"s2", 3}};
  auto with_seq = [](std::uint64_t s) {
    auto c = at(1);
    c.sequence = s;
    return c;
  };
  EXPECT_TRUE(store.accept("s1", with_seq(5), kT0));
  EXPECT_FALSE(store.accept("s1", with_seq(5), kT0));
  EXPECT_FALSE(store.accept("s1", with_seq(4), kT0));
  EXPECT_TRUE(store.accept("s2", with_seq(1), kT0 + std::chrono::seconds(1)));
  // The limit is two seconds and inclusive: s1, accepted at 0, survives 1999 ms and goes at 2000.
  // By then s2 is just one second old.
  store.prune(writers, kT0 + std::chrono::milliseconds(1999));
  EXPECT_EQ(store.entries().size(), 2u);
  store.prune(writers, kT0 + std::chrono::seconds(2));
  EXPECT_EQ(store.entries().size(), 1u);
  EXPECT_TRUE(store.accept("s1", with_seq(1), kT0 + std::chrono::seconds(2)))
      << "after 2 s of silence any sequence again";
  // s2 is still fresh here, so its removal comes from the missing writer entry and not from age.
  store.prune({{"s1", 3}}, kT0 + std::chrono::seconds(2));
  EXPECT_FALSE(store.entries().contains("s2")) << "no longer a writer";
}

}  // namespace
