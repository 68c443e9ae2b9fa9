// Two linked loopback ends: order per stream, sender ids, empty receives, limits and oversized sends.
#include <gtest/gtest.h>

#include "core/transport/loopback/loopback.hpp"

namespace {

using realtime::MessageKind;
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
  for (auto [kind, fill] : {std::pair{MessageKind::LivePointer, 4}, std::pair{MessageKind::RealtimeEvents, 1},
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
  for (MessageKind kind : {MessageKind::LiveInk, MessageKind::LivePdfView,
                           MessageKind::RealtimeEvents, MessageKind::LiveText,
                           MessageKind::LivePointer})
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

}  // namespace
