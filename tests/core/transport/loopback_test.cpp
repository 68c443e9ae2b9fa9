// Two linked loopback ends: order per stream, sender ids, empty receives, limits and oversized
// sends, and the seeded faults the pair puts on what it carries.
#include <gtest/gtest.h>

#include "core/transport/loopback/loopback.hpp"

namespace {

using realtime::MessageKind;
using transport::loopback::Faults;
using transport::loopback::linked_pair;

std::vector<std::uint8_t> bytes(std::size_t size, std::uint8_t fill) {
  return std::vector<std::uint8_t>(size, fill);
}

TEST(Loopback, EachEndReceivesTheOthersMessagesInOrderWithTheSendersId) {
  auto [first, second] = linked_pair("vendor-a", "vendor-b");
  EXPECT_EQ(first->state(), realtime::TransportState::Connected);
  EXPECT_FALSE(first->receive(MessageKind::RealtimeEvents));
  EXPECT_FALSE(second->receive(MessageKind::LiveInk));

  struct Send {
    bool from_first;
    MessageKind kind;
    bool reliable;
    std::uint8_t fill;
  };
  const Send sends[] = {{true, MessageKind::RealtimeEvents, true, 1},
                        {true, MessageKind::LiveInk, false, 2},
                        {false, MessageKind::LivePdfView, false, 3},
                        {true, MessageKind::LivePointer, true, 4}};
  for (const auto& s : sends)
    ASSERT_TRUE((s.from_first ? first : second)->send(s.kind, s.reliable, bytes(3, s.fill)));
  // Each stream keeps its own order: the room's events do not take the live packets.
  EXPECT_FALSE(second->receive(MessageKind::LiveText));
  for (auto [kind, fill] :
       {std::pair{MessageKind::LivePointer, 4}, std::pair{MessageKind::RealtimeEvents, 1},
        std::pair{MessageKind::LiveInk, 2}}) {
    auto message = second->receive(kind);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sender, "vendor-a");
    EXPECT_EQ(message->payload, bytes(3, static_cast<std::uint8_t>(fill)));
    EXPECT_FALSE(second->receive(kind));
  }
  EXPECT_FALSE(first->receive(MessageKind::RealtimeEvents));
  auto back = first->receive(MessageKind::LivePdfView);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sender, "vendor-b");
  EXPECT_EQ(back->payload, bytes(3, 3));
  EXPECT_FALSE(first->receive(MessageKind::LivePdfView));
}

TEST(Loopback, ReportsTheLimitCarriesLargerMessagesAndCountsThem) {
  auto [first, second] = linked_pair("a", "b");
  for (MessageKind kind :
       {MessageKind::LiveInk, MessageKind::LivePdfView, MessageKind::RealtimeEvents,
        MessageKind::LiveText, MessageKind::LivePointer})
    for (bool reliable : {false, true}) EXPECT_EQ(first->limits(kind, reliable), 910u);
  ASSERT_TRUE(first->send(MessageKind::RealtimeEvents, true, bytes(910, 7)));
  EXPECT_EQ(first->oversized_sends(), 0u);
  ASSERT_TRUE(first->send(MessageKind::RealtimeEvents, true, bytes(911, 8)));
  EXPECT_EQ(first->oversized_sends(), 1u);
  EXPECT_EQ(second->oversized_sends(), 0u);
  EXPECT_EQ(second->receive(MessageKind::RealtimeEvents)->payload.size(), 910u);
  EXPECT_EQ(second->receive(MessageKind::RealtimeEvents)->payload.size(), 911u);
  // Disabling does nothing: the loopback stays connected.
  first->set_enabled(false);
  EXPECT_TRUE(first->send(MessageKind::LiveInk, false, bytes(1, 1)));
  EXPECT_TRUE(second->receive(MessageKind::LiveInk));
}

// What the second end receives of `count` one-byte messages 0, 1, 2, ... from the first.
std::vector<int> carried(const Faults& faults, int count,
                         transport::loopback::FaultCounts* counts = nullptr) {
  auto [first, second] = linked_pair("a", "b");
  first->faults().set(faults);
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(
        first->send(MessageKind::RealtimeEvents, true, bytes(1, static_cast<std::uint8_t>(i))));
  std::vector<int> out;
  while (auto m = second->receive(MessageKind::RealtimeEvents)) out.push_back(m->payload.at(0));
  if (counts) *counts = first->faults().counts();
  return out;
}

TEST(Loopback, FaultsFollowTheirSeedAndRates) {
  const std::vector<int> clean = carried({}, 200);
  ASSERT_EQ(clean.size(), 200u);
  EXPECT_TRUE(std::ranges::is_sorted(clean));

  struct Case {
    const char* name;
    Faults faults;
    bool fewer, more, out_of_order;
  };
  const Case cases[] = {
      {"drop", {7, 0.2, 0, 0}, true, false, false},
      {"duplicate", {7, 0, 0, 0.2}, false, true, false},
      {"reorder", {7, 0, 0.2, 0}, false, false, true},
      {"all", {9, 0.1, 0.1, 0.1}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport::loopback::FaultCounts counts;
    const std::vector<int> got = carried(c.faults, 200, &counts);
    EXPECT_EQ(got, carried(c.faults, 200));  // one seed, one run
    Faults other = c.faults;
    other.seed += 1;
    EXPECT_NE(got, carried(other, 200));
    EXPECT_EQ(counts.sent, 200u);
    // Rates of a fifth over 200 messages: well inside 10..70 at these seeds.
    for (auto [on, n] : {std::pair{c.fewer, counts.dropped}, std::pair{c.more, counts.duplicated},
                         std::pair{c.out_of_order, counts.reordered}})
      EXPECT_EQ(on, n >= 10 && n <= 70) << n;
    const auto missing =
        std::ranges::count_if(clean, [&](int i) { return std::ranges::find(got, i) == got.end(); });
    EXPECT_EQ(c.fewer, missing > 1) << missing;  // a reorder may hold back the last one
    const std::size_t expected = 200 - counts.dropped + counts.duplicated;
    EXPECT_TRUE(got.size() == expected || (c.out_of_order && got.size() + 1 == expected))
        << got.size();
    EXPECT_EQ(c.out_of_order, !std::ranges::is_sorted(got));
  }
}

TEST(Loopback, AHeldBackMessageComesRightAfterTheNextOneOfItsStream) {
  auto [first, second] = linked_pair("a", "b");
  first->faults().set({1, 0, 1, 0});  // every message that can be held back is
  for (std::uint8_t i = 0; i < 4; ++i)
    ASSERT_TRUE(first->send(MessageKind::RealtimeEvents, true, bytes(1, i)));
  ASSERT_TRUE(first->send(MessageKind::LiveInk, false, bytes(1, 9)));
  std::vector<int> got;
  while (auto m = second->receive(MessageKind::RealtimeEvents)) got.push_back(m->payload.at(0));
  EXPECT_EQ(got, (std::vector<int>{1, 0, 3, 2}));
  // The live stream's one message waits behind a next one that never came; the back direction
  // shares the plan and faults too.
  EXPECT_FALSE(second->receive(MessageKind::LiveInk));
  EXPECT_EQ(first->faults().counts().reordered, 3u);
  ASSERT_TRUE(second->send(MessageKind::RealtimeEvents, true, bytes(1, 5)));
  EXPECT_FALSE(first->receive(MessageKind::RealtimeEvents));
  EXPECT_EQ(&first->faults(), &second->faults());
}

}  // namespace
