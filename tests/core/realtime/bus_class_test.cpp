// A class whose clients meet over the media room's path alone: the in-process room-message bus
// under each client's transport, with the SDK's budget and spacing, on the fixture's manual clock.
#include <gtest/gtest.h>

#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/trtc/message_bus.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "loopback.hpp"

namespace {

using base::json::Json;

// Member 0 is the teacher and members 1 and 2 are students. All join one bus, so what one client
// sends can reach the others only through it.
TEST(BusClass, StudentSubmissionConvergesOverRoomMessages) {
  test::LoopbackClass room(2);
  auto bus = transport::trtc::RoomMessageBus::create();
  std::vector<std::shared_ptr<transport::dual::DualTransport>> paths;
  for (const auto& member : room.members) {
    auto media = std::make_shared<transport::trtc::TrtcTransport>(
        bus->join(member->end->sender(), room.clock), room.clock);
    paths.push_back(transport::dual::paths_from_env(media, nullptr, room.clock));
  }
  // Each client takes in what its path received and steps until its input queue is empty, with a
  // cap against an endless loop. The extra step lets a client with no input work too. Time moves
  // only after all clients have had their turn.
  const auto round = [&] {
    for (std::size_t i = 0; i < room.members.size(); ++i) {
      auto& client = room.client(i);
      client.forward_transport_input(paths[i].get());
      auto input = client.clone_core().input;
      for (int k = 0; k < 100'000 && input.size() > 0; ++k) client.step_worker();
      client.step_worker();
    }
    room.clock.advance_ms(130);
  };
  const auto settled = [&] {
    const std::string teacher = room.document_text(0);
    for (std::size_t s = 1; s < room.members.size(); ++s)
      if (room.document_text(s) != teacher || room.client(s).state().pending) return false;
    return !room.client(0).state().pending;
  };
  // The class has to settle before the submission, because a student who is not yet synced is
  // refused.
  for (int i = 0; i < 400 && !settled(); ++i) round();
  ASSERT_TRUE(settled());
  auto reply =
      room.submit(2, "control/chat.send",
                  Json{{"messageId", "00000000-0000-4000-8000-000000000001"}, {"text", "好"}});
  // settled() can still be true from before the submission was handled, so the loop also waits for
  // sequence 1.
  for (int i = 0; i < 400 && !(settled() && room.document(0)["sequence"] == "1"); ++i) round();
  const auto answer = reply.try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value()) << answer->error();
  for (std::size_t i = 0; i < room.members.size(); ++i) {
    EXPECT_EQ(room.document(i)["sequence"], "1") << i;
    EXPECT_EQ(room.document(i)["messages"].size(), 1u) << i;
  }
  EXPECT_EQ(paths[1]->paths_report()["paths"], "vendor");
  EXPECT_GT(paths[1]->stats().first_vendor, 0u);
}

}  // namespace
