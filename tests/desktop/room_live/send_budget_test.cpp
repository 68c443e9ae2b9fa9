// The live streams' share of the room-message path at the pump's full rate.
#include "desktop/workspace/room/live/send_budget.hpp"

#include <gtest/gtest.h>

namespace wl = workspace::room::live;

namespace {

const wl::TimePoint kT0{std::chrono::seconds(10)};

// Live ink, cursor and reading every 75 ms and text every 150 ms: about 47 wanted a second.
int sent_in_first_second(bool room_message_path, wl::LiveSendBudget& budget) {
  int sent = 0;
  for (int ms = 0; ms < 1000; ms += 16) {
    const auto now = kT0 + std::chrono::milliseconds(ms);
    // Pumps come every 16 ms, so a 75 ms gate opens at 80 ms and a 150 ms gate at 160 ms. Over the
    // second, 13 pumps want three sends and 7 of those want one more, 46 in all.
    const int wanted = (ms % 80 == 0 ? 3 : 0) + (ms % 160 == 0 ? 1 : 0);
    for (int i = 0; i < wanted; ++i) sent += budget.take(now, room_message_path);
  }
  return sent;
}

TEST(LiveSendBudget, LeavesTheEventsStreamEightOfTwentyEight) {
  wl::LiveSendBudget room_messages;
  EXPECT_EQ(sent_in_first_second(true, room_messages), 20);
  wl::LiveSendBudget relay;
  EXPECT_EQ(sent_in_first_second(false, relay), 13 * 3 + 7) << "the relay is not held back";
}

TEST(LiveSendBudget, TheWindowRolls) {
  wl::LiveSendBudget budget;
  // Sends at 0 to 19 ms fill the 20 places, so at 999 ms not even the first is a full second old.
  // At 1000 ms exactly one place frees, and the next take uses it.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(budget.take(kT0 + std::chrono::milliseconds(i), true));
  EXPECT_FALSE(budget.take(kT0 + std::chrono::milliseconds(999), true));
  EXPECT_EQ(budget.in_window(kT0 + std::chrono::milliseconds(999)), 20u);
  EXPECT_TRUE(budget.take(kT0 + std::chrono::milliseconds(1000), true)) << "the first has left";
  EXPECT_FALSE(budget.take(kT0 + std::chrono::milliseconds(1000), true));
  // The send from 19 ms is exactly 1000 ms old here and no longer counts.
  EXPECT_EQ(budget.in_window(kT0 + std::chrono::milliseconds(1019)), 1u) << "only the one at 1 s";
  EXPECT_EQ(budget.in_window(kT0 + std::chrono::milliseconds(2000)), 0u);
}

}  // namespace
